// The capture outside the classic behaviour, against a real
// pseudo-terminal: prints cut where their own stream says they end, each
// saved under its own number once the settle time has passed, a print with
// no end mark saved after the quiet time, and nothing dropped when the
// connection ends.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>

#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "support/app_on_pty.h"
#include "support/bytes.h"
#include "support/pty_pair.h"

namespace {

// The rows of a raster page, one 72-byte row per fill byte, with no end
// mark: only the quiet time ends it.
QByteArray Rows(const QByteArray& fills) {
    QByteArray rows("\x1b*r1A");
    for (char fill : fills)
        rows += "\x1b*b72W" + QByteArray(72, fill);
    return rows;
}

// A whole page: its rows, the raster's end and a form feed.
QByteArray Page(const QByteArray& fills) {
    return Rows(fills) + "\x1b*rB\x0c";
}

struct Rig : TestSupport::AppOnPty {
    QTemporaryDir dir;

    Rig(int settleMs, int quietSeconds, LinkMode mode = LinkMode::Capture) {
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strDumpFile = (dir.path() + "/dump%03d.png").toStdString();
            s.m_nLastDump = 0;
            s.m_nEndSettleMs = settleMs;
            s.m_nQuietSeconds = quietSeconds;
        });
        if (mode == LinkMode::Plotter)
            app.OnPlotter();
        else
            app.OnComm();
        // The switch-on lines, however many.
        pty.ReadSettled(1);
    }
    QString DumpPath(int n) const { return dir.path() + QString::asprintf("/dump%03d.png", n); }

    // Polls as the line's wake-ups and the timer would, for ms or until
    // `saved` dumps are saved.
    void PollFor(int ms, std::size_t saved = SIZE_MAX) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && host.m_saved.size() < saved) {
            QTest::qSleep(10);
            app.OnTimer(app.TimerId());
        }
    }
    // Polls until the capture buffer holds n bytes.
    bool Arrived(std::size_t n) {
        QElapsedTimer timer;
        timer.start();
        while (app.Capture().size() < n && timer.elapsed() < 5000) {
            QTest::qSleep(10);
            app.OnTimer(app.TimerId());
        }
        return app.Capture().size() >= n;
    }
};

int Height(const QString& path) {
    return QImage(path).height();
}

} // namespace

class TestFramedCapture : public QObject {
    Q_OBJECT

private slots:
    // The capture polls often and watches the line, as it reads as bytes
    // arrive rather than once per two seconds.
    void readsAsBytesArrive() {
        Rig rig(0, 14);
        QCOMPARE(rig.host.m_periodMs, CZorvikApp::kFramedPollPeriodMs);
    }

    // Back-to-back prints in one write are separate dumps, in order, each
    // holding only its own rows.
    void backToBackPrintsAreSeparateDumps() {
        Rig rig(0, 14);
        QVERIFY(rig.pty.Write(Page("\xff\xff") + Page("\x0f\x0f\x0f") + Page("\xf0")));
        rig.PollFor(5000, 3);
        QCOMPARE(rig.host.m_saved.size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(rig.host.m_saved[0]), rig.DumpPath(1));
        QCOMPARE(Height(rig.DumpPath(1)), 2);
        QCOMPARE(Height(rig.DumpPath(2)), 3);
        QCOMPARE(Height(rig.DumpPath(3)), 1);
        QCOMPARE(rig.app.Settings().m_nLastDump, 3);
    }

    // A print whose end was seen waits the settle time; one with no end
    // mark waits the quiet time.
    void endedPrintSettlesUnendedWaitsQuiet() {
        Rig rig(200, 2);
        QVERIFY(rig.pty.Write(Rows("\xff\xff\xff")));
        QVERIFY(rig.Arrived(std::size_t(Rows("\xff\xff\xff").size())));
        rig.PollFor(800);
        QVERIFY(rig.host.m_saved.empty());
        rig.PollFor(5000, 1);
        QCOMPARE(rig.host.m_saved.size(), std::size_t(1));
        QCOMPARE(Height(rig.DumpPath(1)), 3);

        QVERIFY(rig.pty.Write(Page("\xff")));
        rig.PollFor(1500, 2);
        QCOMPARE(rig.host.m_saved.size(), std::size_t(2));
        QCOMPARE(Height(rig.DumpPath(2)), 1);
    }

    // Switching Comm or the Plotter mode off in the quiet wait, or the
    // program's exit, saves the print or plot in hand; bytes that hold no
    // page are kept as a partial dump document, an instrument's answer alone
    // is not.
    void switchingOffKeepsThePrintInHand_data() {
        QTest::addColumn<LinkMode>("mode");
        QTest::addColumn<bool>("exit"); // the program ends, rather than the mode
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("kept");
        const QByteArray plot("IN;SP1;PU100,100;PD2000,2000,4000,100;");
        const QByteArray noPage("\x80\x81\x82\x1b", 4);
        const auto capture = LinkMode::Capture;
        const auto plotter = LinkMode::Plotter;
        QTest::newRow("Comm off, page") << capture << false << Rows("\xff\xff") << true << false;
        QTest::newRow("Comm off, no page") << capture << false << noPage << false << true;
        QTest::newRow("Comm off, answer only")
            << capture << false << QByteArray("HP8563E,001\r\n") << false << false;
        QTest::newRow("exit, page") << capture << true << Rows("\xff\xff") << true << false;
        QTest::newRow("exit, no page") << capture << true << noPage << false << true;
        QTest::newRow("Plotter off, plot") << plotter << false << plot << true << false;
        QTest::newRow("Plotter off, no plot") << plotter << false << noPage << false << true;
        QTest::newRow("exit in the Plotter mode, plot") << plotter << true << plot << true << false;
        QTest::newRow("exit in the Plotter mode, no plot")
            << plotter << true << noPage << false << true;
    }
    void switchingOffKeepsThePrintInHand() {
        QFETCH(LinkMode, mode);
        QFETCH(bool, exit);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, saved);
        QFETCH(bool, kept);
        Rig rig(1000, 60, mode);
        QVERIFY(rig.pty.Write(bytes));
        QVERIFY(rig.Arrived(std::size_t(bytes.size())));
        if (exit)
            rig.app.ShutdownConnection();
        else if (mode == LinkMode::Plotter)
            rig.app.OnPlotter();
        else
            rig.app.OnComm();
        QCOMPARE(rig.app.Mode(), LinkMode::Off);
        QCOMPARE(QFile::exists(rig.DumpPath(1)), saved);
        const QString partial = rig.dir.path() + "/dump001-partial.pcl";
        QCOMPARE(QFile::exists(partial), kept);
        if (kept)
            QVERIFY(TestSupport::ReadFile(partial).endsWith(bytes));
        QVERIFY(rig.app.Capture().empty());
    }

    // Open while a print arrives: the file is shown, the print goes on in
    // the capture buffer and is saved whole under its own number, and the
    // opened picture is never saved as a dump.
    void openDuringALivePrintKeepsBoth() {
        Rig rig(0, 14);
        const QByteArray page = Page("\xff\xff\xff\xff");
        QVERIFY(rig.pty.Write(page.left(20)));
        QVERIFY(rig.Arrived(20));
        const QString file = rig.dir.path() + "/opened.pcl";
        TestSupport::WriteFile(file, Page("\x0f\x0f"));
        CZorvikDoc doc(rig.app);
        doc.OnOpenDocument(file.toStdString());
        QCOMPARE(rig.app.Picture().m_nRows, 2u);
        QCOMPARE(rig.app.Capture().size(), std::size_t(20));
        rig.PollFor(300);
        QCOMPARE(rig.app.Picture().m_nRows, 2u);

        QVERIFY(rig.pty.Write(page.mid(20)));
        rig.PollFor(5000, 1);
        QCOMPARE(rig.host.m_saved.size(), std::size_t(1));
        QCOMPARE(Height(rig.DumpPath(1)), 4);
        QCOMPARE(rig.app.Picture().m_nRows, 4u);
        rig.PollFor(300);
        QCOMPARE(rig.host.m_saved.size(), std::size_t(1));
    }

    // The Plotter mode saves a dump after its quiet ticks when the picture
    // holds a page: a file opened meanwhile is not one.
    void openedFileIsNoPlotterDump() {
        TestSupport::AppOnPty rig;
        QTemporaryDir dir;
        TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) {
            s.m_strDumpFile = (dir.path() + "/dump%03d.png").toStdString();
        });
        rig.app.OnPlotter();
        const QString file = dir.path() + "/opened.pcl";
        TestSupport::WriteFile(file, Page("\xff"));
        CZorvikDoc(rig.app).OnOpenDocument(file.toStdString());
        rig.app.SetCaptureCounters(0, 7);
        rig.Tick(3);
        QVERIFY(rig.host.m_saved.empty());
        QCOMPARE(QDir(dir.path()).entryList({"dump*"}, QDir::Files), QStringList());
    }

    // The listen-only capture for an instrument that prints in talk-only
    // mode: its lines on the wire when it goes on and off.
    void listenOnlyLines() {
        TestSupport::AppOnPty rig;
        TestSupport::ChangeSettings(rig.app, [](AppSettings& s) { s.m_bListenOnly = true; });
        rig.app.OnComm();
        QCOMPARE(rig.pty.ReadSettled(64),
                 QByteArray("++mode 0\r\n++lon 1\r\n++eoi 1\r\n++eos 3\r\n"));
        QVERIFY(rig.app.OnUpdateComm());
        rig.app.OnComm();
        QCOMPARE(rig.pty.ReadSettled(64), QByteArray("++lon 0\r\n++mode 1\r\n++loc\r\n"));
        QCOMPARE(rig.app.Mode(), LinkMode::Off);
    }
};

QTEST_GUILESS_MAIN(TestFramedCapture)
#include "test_framed_capture.moc"
