// Save State and Restore State on a real pseudo-terminal: the exact bytes on
// the wire, the pause, the file written, and the failure paths.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "base/exception.h"
#include "core/zorvik_app.h"
#include "support/app_on_pty.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;
using TestSupport::Hex;

// The lines as the adapter must see them, written out byte by byte.
const QByteArray kEoiOff = Hex("0D 2B 2B 65 6F 69 20 30 0D");
const QByteArray kEos3 = Hex("0D 2B 2B 65 6F 73 20 33 0D");
const QByteArray kAutoOn = Hex("0D 2B 2B 61 75 74 6F 20 31 0D");
const QByteArray kStateRequest = Hex("54 43 3B 0D");
const QByteArray kClear = Hex("0D 2B 2B 63 6C 72 0D");
const QByteArray kReset = Hex("52 53 54 3B 0A");
const QByteArray kLocal = Hex("2B 2B 6C 6F 63 0D 0A");
const QByteArray kSetupLines = QByteArray("++eot_enable 0\r\n++auto 1\r\nID;\r\n++loc\r\n");

QByteArray Trailer() {
    QByteArray trailer;
    for (int i = 0; i < 10; ++i)
        trailer += Hex("1B 0D 1B 0A");
    return trailer + Hex("0A");
}

// Polls until the state answer holds count bytes (the pty delivers them
// asynchronously), at most a few seconds.
void PollUntil(TestSupport::AppOnPty& rig, std::size_t count) {
    for (int i = 0; i < 100 && rig.app.StateAnswer().size() < count; ++i) {
        QTest::qSleep(20);
        rig.Tick();
    }
}

} // namespace

class TestStateWire : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        TestSupport::WriteFile(path, bytes);
        return path;
    }

private slots:
    void saveStateFirstStep() {
        TestSupport::AppOnPty rig;
        rig.app.LoadCapture({1, 2, 3});
        rig.app.SetCaptureCounters(3, rig.app.Idle());

        rig.app.StartStateCapture();
        QCOMPARE(rig.pty.ReadSettled(32), kEoiOff + kEos3 + kAutoOn + kStateRequest);
        QCOMPARE(rig.app.Mode(), LinkMode::SavingState);
        QVERIFY(rig.app.OnUpdateSaveState());
        QVERIFY(rig.app.Port().IsOpen());
        QCOMPARE(rig.host.m_periodMs, 2000u);
        QVERIFY(rig.host.m_running != 0);
        QCOMPARE(rig.app.TimerId(), rig.host.m_running);
        QVERIFY(rig.app.Capture().empty());
        QCOMPARE(rig.app.Decoded(), 0);
    }

    // The second step: the instrument's answer arrives through the poll and
    // lands in the file exactly; ended without a file (the dialog
    // cancelled) or with a target that cannot be created, nothing is
    // written, and the capture ends either way.
    void saveStateSecondStep_data() {
        QTest::addColumn<QString>("target"); // empty: dialog cancelled
        QTest::addColumn<bool>("written");
        QTest::newRow("saved") << "state.dat" << true;
        QTest::newRow("no extension added") << "state" << true;
        QTest::newRow("cancelled") << "" << false;
        QTest::newRow("folder missing") << "no/such/folder/state.dat" << false;
    }
    void saveStateSecondStep() {
        QFETCH(QString, target);
        QFETCH(bool, written);
        TestSupport::AppOnPty rig;
        const QString path = target.isEmpty() ? QString() : m_dir.filePath(target);

        rig.app.StartStateCapture();
        const uint32_t timer = rig.host.m_running;
        QByteArray answer("#A");
        for (int i = 0; i < 300; ++i)
            answer += char(i * 7);
        QVERIFY(rig.pty.Write(answer));
        PollUntil(rig, std::size_t(answer.size()));
        QCOMPARE(ByteArray(rig.app.StateAnswer()), answer);

        bool failed = false;
        try {
            if (path.isEmpty())
                rig.app.EndPolling();
            else
                rig.app.FinishStateCapture(path.toStdString());
        } catch (const CMessageException& error) {
            failed = true;
            QVERIFY2(QString::fromStdString(error.ReportText()).startsWith(path + ": "),
                     error.ReportText().c_str());
        }
        QCOMPARE(failed, !written && !path.isEmpty());
        QCOMPARE(rig.app.Mode(), LinkMode::Off);
        QVERIFY(!rig.app.Port().IsOpen());
        QCOMPARE(rig.host.m_killed, std::vector<uint32_t>{timer});
        QCOMPARE(rig.host.m_running, 0u);
        QCOMPARE(ByteArray(rig.app.StateAnswer()), answer); // the answer is kept
        if (!path.isEmpty())
            QCOMPARE(QFile::exists(path), written);
        if (written)
            QCOMPARE(TestSupport::ReadFile(path), answer);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter("state").size(), written ? 1 : 0);
        QFile::remove(path);
    }

    // However long the user waits before the second step, the answer stays
    // whole and no dump is made of it: the picture on screen stays.
    void stateAnswerKeptHoweverLongTheWait() {
        TestSupport::AppOnPty rig;
        const uint64_t decodes = rig.app.PictureDecodes();
        rig.app.StartStateCapture();
        rig.pty.ReadSettled(32);
        QByteArray answer("#A");
        for (int i = 0; i < 404; ++i)
            answer += char(i * 13);
        QVERIFY(rig.pty.Write(answer));
        PollUntil(rig, std::size_t(answer.size()));
        rig.Tick(20); // forty seconds of poll ticks
        QCOMPARE(ByteArray(rig.app.StateAnswer()), answer);
        QCOMPARE(rig.app.PictureDecodes(), decodes);
        QVERIFY(rig.host.m_saved.empty());
        const QString path = m_dir.filePath("waited.dat");
        rig.app.FinishStateCapture(path.toStdString());
        QCOMPARE(TestSupport::ReadFile(path), answer);
    }

    // The answer is complete once bytes have come and the idle count has
    // reached three (the tick that read the last bytes counts one); silence
    // without bytes never is.
    void stateAnswerCompleteAfterQuietTicks() {
        TestSupport::AppOnPty rig;
        rig.app.StartStateCapture();
        rig.pty.ReadSettled(32);
        rig.Tick(5);
        QVERIFY(!rig.app.StateAnswerComplete());
        QVERIFY(rig.pty.Write("#A\x01\x02"));
        PollUntil(rig, 4);
        for (int quiet = 1; quiet <= 2; ++quiet) {
            QVERIFY2(!rig.app.StateAnswerComplete(), qPrintable(QString::number(quiet)));
            rig.Tick();
        }
        QVERIFY(rig.app.StateAnswerComplete());
        rig.app.EndPolling();
        QVERIFY(!rig.app.StateAnswerComplete());
    }

    void saveStateWhileConnected() {
        TestSupport::AppOnPty rig;
        rig.app.OnComm();
        const uint32_t commTimer = rig.host.m_running;
        QVERIFY(rig.app.OnUpdateComm());

        rig.app.StartStateCapture();
        QVERIFY(!rig.app.OnUpdateComm());
        QVERIFY(rig.app.OnUpdateSaveState());
        QCOMPARE(rig.host.m_killed, std::vector<uint32_t>{commTimer});
        QVERIFY(rig.host.m_running != 0 && rig.host.m_running != commTimer);
        QCOMPARE(rig.pty.ReadSettled(kSetupLines.size() + 32),
                 kSetupLines + kEoiOff + kEos3 + kAutoOn + kStateRequest);

        rig.app.EndPolling(); // dialog cancelled
        QCOMPARE(rig.app.Mode(), LinkMode::Off);
        QVERIFY(!rig.app.Port().IsOpen());
    }

    void saveStateFirstStepFails() {
        CZorvikApp app;
        RecordingHost host;
        app.SetHost(&host);
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strPort = m_dir.filePath("no-such-port").toStdString();
        });
        QVERIFY_THROWS_EXCEPTION(CSerialException, app.StartStateCapture());
        QCOMPARE(app.Mode(), LinkMode::Off);
        QCOMPARE(host.m_lastTimer, 0u);
        // The next Save State starts the first step again.
        QVERIFY_THROWS_EXCEPTION(CSerialException, app.StartStateCapture());
        QCOMPARE(app.Mode(), LinkMode::Off);
    }

    void saveStateSecondStepFlushFails() {
        TestSupport::AppOnPty rig;
        const QString path = m_dir.filePath("never.dat");
        rig.app.StartStateCapture();
        rig.app.Port().Close(); // the port is gone before the second step

        QVERIFY_THROWS_EXCEPTION(CSerialException, rig.app.FinishStateCapture(path.toStdString()));
        QCOMPARE(rig.app.Mode(), LinkMode::SavingState);
        QCOMPARE(rig.host.m_running, 0u); // the timer was stopped first
        QVERIFY(!QFile::exists(path));
    }

    void restoreState_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("dataLines");
        QTest::newRow("empty dat") << "s.dat" << QByteArray() << QByteArray();
        QTest::newRow("worked example")
            << "s.dat" << Hex("41 0D 2B 1B 42") << Hex("41 1B 0D 1B 2B 1B 1B 42 0A");
        QTest::newRow("32 bytes, one line")
            << "s.dat" << QByteArray(32, 'A') << QByteArray(32, 'A') + "\n";
        QTest::newRow("33 bytes, two lines")
            << "s.dat" << QByteArray(32, 'A') + "B" << QByteArray(32, 'A') + "\nB\n";
        QByteArray escaped;
        for (int i = 0; i < 8; ++i)
            escaped += Hex("1B 0A 1B 0D 1B 1B 1B 2B");
        QTest::newRow("32 escaped bytes, 65-byte line")
            << "s.dat" << Hex("0A 0D 1B 2B").repeated(8) << escaped + Hex("0A");
        QTest::newRow("bin skips 36")
            << "s.BiN" << QByteArray(36, '\r') + "xy" << QByteArray("xy\n");
        QTest::newRow("bin of 36 bytes") << "s.bin" << QByteArray(36, 'h') << QByteArray();
        QTest::newRow("bin shorter than 36") << "s.bin" << QByteArray(20, 'h') << QByteArray();
        QTest::newRow("dat keeps its start")
            << "s.dat" << QByteArray(36, 'h') << QByteArray(32, 'h') + "\nhhhh\n";
    }
    void restoreState() {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, dataLines);
        TestSupport::AppOnPty rig;
        const std::string path = WriteFile(name, file).toStdString();
        QByteArray beforePause; // what had reached the wire by the pause
        rig.host.m_onPause = [&] {
            beforePause = rig.pty.ReadSettled(kEoiOff.size() + kClear.size() + kReset.size());
        };

        rig.app.RestoreState(path);
        QCOMPARE(rig.host.m_pauses, std::vector<unsigned>{3000});
        QCOMPARE(beforePause, kEoiOff + kClear + kReset);
        const QByteArray rest = kEoiOff + kEos3 + kAutoOn + dataLines + Trailer() + kLocal;
        QCOMPARE(rig.pty.ReadSettled(rest.size()), rest);
        QVERIFY(rig.app.Port().IsOpen());
        QVERIFY(rig.host.m_errors.empty() && rig.host.m_messages.empty());
    }

    void restoreStateFileMissing() {
        TestSupport::AppOnPty rig;
        const QString path = m_dir.filePath("gone.dat");
        try {
            rig.app.RestoreState(path.toStdString());
            QFAIL("a missing file must raise an error");
        } catch (const CMessageException& error) {
            const QString text = QString::fromStdString(error.ReportText());
            QVERIFY2(text.startsWith(path + ": ") && text.contains("cannot be opened"),
                     qPrintable(text));
        }
        // The file is read before anything is sent: the instrument is not
        // left waiting for a state that never comes.
        QCOMPARE(rig.pty.ReadSettled(0), QByteArray());
        QVERIFY(rig.host.m_pauses.empty());
        QVERIFY(!rig.app.Port().IsOpen());
    }

    void restoreStateToAFrozenInstrumentFails() {
        // The far end stops reading: a state far larger than the line holds
        // cannot all go out. Shared with the command's thread, which a hang
        // would leave behind.
        auto rig = std::make_shared<TestSupport::AppOnPty>();
        const std::string path = WriteFile("big.dat", QByteArray(256 * 1024, 'S')).toStdString();
        rig->app.Port().SetStallLimit(std::chrono::milliseconds(300));
        auto text = std::make_shared<std::string>();
        QVERIFY(TestSupport::FinishesWithin([rig, text, path] {
            try {
                rig->app.RestoreState(path);
            } catch (const CException& error) {
                *text = error.ReportText();
            }
        }));
        QCOMPARE(*text, "Cannot write to " + rig->pty.SlavePath() +
                            ": The adapter took no byte for 300 ms.");

        // What was left in the line is discarded when the port is next
        // opened: switching on sends its lines after at most what had
        // already reached the instrument's side.
        const QByteArray before = rig->pty.Read(1);
        QVERIFY(!before.isEmpty());
        rig->app.OnComm();
        const QByteArray after = rig->pty.ReadSettled(kSetupLines.size());
        QVERIFY2(after.endsWith(kSetupLines), after.right(60).constData());
        QVERIFY(before.size() + after.size() < 256 * 1024);
    }

    void restoreStateLeavesConnectionOn() {
        TestSupport::AppOnPty rig;
        const std::string path = WriteFile("on.dat", "ab").toStdString();
        rig.app.OnComm();
        const uint32_t timer = rig.host.m_running;
        rig.app.RestoreState(path);
        QVERIFY(rig.app.OnUpdateComm());
        QCOMPARE(rig.host.m_running, timer);
        rig.pty.ReadSettled(kSetupLines.size() + 50);
        // The poll goes on, on the reopened port.
        QVERIFY(rig.pty.Write("xyz"));
        PollUntil(rig, 3);
        QCOMPARE(ByteArray(rig.app.Capture()), QByteArray("xyz"));
        QVERIFY(rig.host.m_errors.empty());
    }
};

QTEST_GUILESS_MAIN(TestStateWire)
#include "test_state_wire.moc"
