// The Plotter mode, driven tick by tick against a real pseudo-terminal that
// plays the adapter in device mode: the lines that switch it on and off,
// the questions answered as they come (a question split over two ticks
// included), the plot collected and saved after the capture's quiet time,
// and how it excludes the capture and the state transfer.

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/zorvik_app.h"
#include "support/app_on_pty.h"
#include "support/pty_pair.h"

namespace {

const QByteArray kOnBytes("++mode 0\r\n++addr 5\r\n++eoi 1\r\n++eos 0\r\n");
const QByteArray kOffBytes("++mode 1\r\n++loc\r\n");
const QByteArray kCommSetup("++eot_enable 0\r\n++auto 1\r\nID;\r\n++loc\r\n");

// A plot as an instrument sends it after its questions: a frame in pen 1.
const QByteArray kPlot("IN;DF;SP1;PU250,279;PD10250,279,10250,7479,250,7479,250,279;PU;SP0;\r\n");

// A plot of zigzag lines in pen 1, about `size` bytes: IN, then PD with
// coordinate pairs for as long as it takes, then PU. Its vectors: the
// pairs it has.
struct Zigzag {
    QByteArray bytes;
    std::size_t vectors = 0;
};
Zigzag ZigzagPlot(qsizetype size) {
    Zigzag plot{"IN;SP1;PU100,100;PD", 0};
    for (int i = 0; plot.bytes.size() < size; ++i, ++plot.vectors)
        plot.bytes += QByteArray::number(100 + i % 9000) + "," + (i % 2 ? "7000" : "100") + ",";
    plot.bytes.chop(1);
    plot.bytes += ";PU;";
    return plot;
}

struct Rig : TestSupport::AppOnPty {
    QTemporaryDir dir;

    Rig() {
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strDumpFile = (dir.path() + "/plot%03d.png").toStdString();
            s.m_nLastDump = 1;
        });
    }
    QString DumpPath(int n) const { return dir.path() + QString::asprintf("/plot%03d.png", n); }

    // The instrument sends bytes and a tick reads them.
    bool SendAndTick(const QByteArray& bytes) {
        const int before = TestSupport::BytesWaiting(app.Port().NativeHandle());
        if (!pty.Write(bytes) ||
            !TestSupport::WaitForBytes(app.Port().NativeHandle(), before + int(bytes.size())))
            return false;
        Tick();
        return true;
    }
    // The instrument sends bytes in pieces the line holds, each read by a
    // tick.
    bool SendInPieces(const QByteArray& bytes, qsizetype piece = 2000) {
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            if (!SendAndTick(bytes.mid(at, piece)))
                return false;
        return true;
    }
    // What the program wrote to the adapter, waiting briefly for `size` bytes.
    QByteArray Wire(qsizetype size) { return pty.Read(size); }
};

} // namespace

class TestPlotterMode : public QObject {
    Q_OBJECT

private slots:
    void switchesOnAndOff_data();
    void switchesOnAndOff();
    void answersEachQuestionOnce();
    void plotSavedAfterTheCaptureQuietTime();
    void excludesCaptureAndStateTransfer();
    void answersAtMostSixteenWaiting();
    void largePlotIsReadOnce();
    void plotCutAtTheLimitGoesOn();
};

void TestPlotterMode::switchesOnAndOff_data() {
    QTest::addColumn<int>("address");
    QTest::newRow("default address 5") << 5;
    QTest::newRow("address from the settings") << 7;
}

void TestPlotterMode::switchesOnAndOff() {
    QFETCH(int, address);
    Rig rig;
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) { s.m_nPlotterAddress = address; });
    rig.app.OnPlotter();
    QVERIFY(rig.app.OnUpdatePlotter());
    QCOMPARE(rig.Wire(kOnBytes.size()),
             QByteArray(kOnBytes).replace("++addr 5", "++addr " + QByteArray::number(address)));
    QCOMPARE(rig.host.m_periodMs, 100u);
    QVERIFY(rig.host.m_running != 0);

    rig.app.OnPlotter();
    QVERIFY(!rig.app.OnUpdatePlotter());
    QCOMPARE(rig.Wire(kOffBytes.size()), kOffBytes);
    QVERIFY(!rig.app.Port().IsOpen());
    QCOMPARE(rig.host.m_running, 0u);
}

// Each question is answered once, in order, at the tick that reads it,
// also when its two letters come in two reads; plot bytes get no answer.
void TestPlotterMode::answersEachQuestionOnce() {
    Rig rig;
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);

    QVERIFY(rig.SendAndTick("OI;"));
    QCOMPARE(rig.Wire(7), QByteArray("7470A\r\n"));
    QVERIFY(rig.SendAndTick("OP;OH;"));
    const QByteArray both("250,279,10250,7479\r\n0,0,10900,7650\r\n");
    QCOMPARE(rig.Wire(both.size()), both);
    QVERIFY(rig.SendAndTick("O"));
    QVERIFY(rig.SendAndTick("S;"));
    QCOMPARE(rig.Wire(4), QByteArray("24\r\n"));
    QVERIFY(rig.SendAndTick(kPlot));
    QVERIFY(rig.SendAndTick("OS;OS;"));
    // IN initialises again; once read, the bit is clear.
    QCOMPARE(rig.Wire(8), QByteArray("24\r\n16\r\n"));
    rig.Tick(3);
    QCOMPARE(rig.pty.Read(1, 100), QByteArray());
    QVERIFY(rig.host.m_errors.empty());
}

// The plot is decoded as it comes, and saved as the picture once the line
// has been quiet as long as a capture waits: 14 s, at ten ticks a second.
void TestPlotterMode::plotSavedAfterTheCaptureQuietTime() {
    Rig rig;
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);
    QVERIFY(rig.SendAndTick("OI;OP;" + kPlot));
    QCOMPARE(rig.pty.ReadSettled(1), QByteArray("7470A\r\n250,279,10250,7479\r\n"));
    QVERIFY(rig.app.CapturedPlot().has_value());
    QCOMPARE(rig.app.CapturedPlot()->Vectors(), std::size_t(4));

    rig.Tick(7 * 20 - 2);
    QVERIFY(rig.host.m_saved.empty());
    QVERIFY(rig.app.Capture().empty()); // emptied at 12 s
    rig.Tick();
    // Drawn and written apart: the tick does not wait for it.
    rig.app.ReportFinishedSaves(true);
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{rig.DumpPath(2).toStdString()});
    const QImage saved(rig.DumpPath(2));
    QCOMPARE(saved.size(), QSize(1600, 1200));
    QVERIFY(TestSupport::BlackPixels(saved).size() > 1000);
    QCOMPARE(rig.host.m_status.back(), std::string("Buffer size: 0 Idle: 7"));

    // The next plot's questions are answered from its own start.
    QVERIFY(rig.SendAndTick("OS;"));
    QCOMPARE(rig.Wire(4), QByteArray("24\r\n"));
}

// Switching the capture on, or saving the state, first gives the adapter
// back; switching the Plotter mode on switches the capture off.
void TestPlotterMode::excludesCaptureAndStateTransfer() {
    Rig rig;
    rig.app.OnComm();
    QCOMPARE(rig.Wire(kCommSetup.size()), kCommSetup);
    rig.app.OnPlotter();
    QVERIFY(!rig.app.OnUpdateComm());
    QVERIFY(rig.app.OnUpdatePlotter());
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);

    rig.app.OnComm();
    QVERIFY(rig.app.OnUpdateComm());
    QVERIFY(!rig.app.OnUpdatePlotter());
    QCOMPARE(rig.Wire(kOffBytes.size() + kCommSetup.size()), kOffBytes + kCommSetup);

    rig.app.OnComm();
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);
    rig.app.StartStateCapture();
    QVERIFY(!rig.app.OnUpdatePlotter());
    QVERIFY(rig.app.OnUpdateSaveState());
    QVERIFY(rig.Wire(kOffBytes.size()).startsWith(kOffBytes));
}

// An instrument that asks faster than it reads gets at most 16 answers
// waiting at a time; the questions beyond are not answered, and the user
// hears of it once.
void TestPlotterMode::answersAtMostSixteenWaiting() {
    Rig rig;
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);
    QVERIFY(rig.SendAndTick(QByteArray("OI;").repeated(100)));
    QCOMPARE(rig.pty.ReadSettled(1), QByteArray("7470A\r\n").repeated(16));
    QVERIFY(rig.SendAndTick(QByteArray("OI;").repeated(20)));
    QCOMPARE(rig.pty.ReadSettled(1), QByteArray("7470A\r\n").repeated(16));
    const auto told = std::count_if(
        rig.host.m_status.begin(), rig.host.m_status.end(),
        [](const std::string& text) { return text.find("faster than it reads") != text.npos; });
    QCOMPARE(told, 1);
    // One question at a time, as instruments ask, is answered each time.
    QVERIFY(rig.SendAndTick("OS;"));
    QCOMPARE(rig.Wire(4), QByteArray("24\r\n"));
}

// A large plot is read once as it comes, not again at every tick: the
// picture is decoded far less often than pieces arrive, the question after
// it is answered at the tick that reads it, and the plot is whole.
void TestPlotterMode::largePlotIsReadOnce() {
    Rig rig;
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);
    const Zigzag plot = ZigzagPlot(2 << 20);
    const qsizetype pieces = (plot.bytes.size() + 1999) / 2000;
    const uint64_t before = rig.app.PictureDecodes();
    QVERIFY(rig.SendInPieces(plot.bytes));
    QVERIFY2(rig.app.PictureDecodes() - before < uint64_t(pieces / 4),
             qPrintable(QString::number(rig.app.PictureDecodes() - before)));
    QVERIFY(rig.SendAndTick("OS;"));
    QCOMPARE(rig.Wire(4), QByteArray("24\r\n"));
    rig.app.OnPlotter();
    QCOMPARE(rig.app.CapturedPlot()->Vectors(), plot.vectors);
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{rig.DumpPath(2).toStdString()});
}

// A plot that never pauses is cut at the capture limit, each piece saved;
// the pieces after the first begin in the middle of an instruction, and
// go on drawing with the plotter's state: each is a picture with ink.
void TestPlotterMode::plotCutAtTheLimitGoesOn() {
    Rig rig;
    rig.app.SetCaptureLimit(16 * 1024);
    rig.app.OnPlotter();
    QCOMPARE(rig.Wire(kOnBytes.size()), kOnBytes);
    QVERIFY(rig.SendInPieces(ZigzagPlot(65 * 1024).bytes)); // three cuts, and the rest
    rig.app.OnPlotter();
    QCOMPARE(rig.host.m_saved.size(), std::size_t(4));
    for (const std::string& path : rig.host.m_saved)
        QVERIFY2(TestSupport::BlackPixels(QImage(QString::fromStdString(path))).size() > 1000,
                 path.c_str());
}

QTEST_GUILESS_MAIN(TestPlotterMode)
#include "test_plotter_mode.moc"
