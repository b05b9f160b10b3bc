// Capturing in the desktop program: Comm's errors and the tick that
// fails, the dump pane and the warning pane, ticks during a system dialog,
// the dump folder, and the demo against the simulator.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/command_table.h"
#include "gui/dump_pane.h"
#include "gui/system_dialog.h"
#include "gui/view_panes.h"
#include "gui/warning_pane.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

using TestSupport::WriteFile;

// A printed page of `rows` rows of 72 bytes: raster start, the rows, form
// feed.
QByteArray Page(int rows) {
    QByteArray page("\x1b*rA");
    for (int row = 0; row < rows; ++row)
        page += "\x1b*b72W" + QByteArray(72, char(0x5A));
    return page + '\x0c';
}

// Takes the place of the file manager: the "file" URLs the program asks the
// desktop to open are recorded instead.
class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    FileUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FileUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

} // namespace

class TestCaptureFeedback : public MainWindowTest {
    Q_OBJECT

    // Captures from pty under the classic quiet rule into dumps named by
    // pattern (in the test's folder), numbered from 2.
    void CaptureOn(const TestSupport::PtyPair& pty, const QString& pattern) {
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_strDumpFile = FilePath(pattern).toStdString();
            s.m_nLastDump = 1;
            s.m_bClassicPicture = true;
        });
    }

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void commandErrorShowsOneBox() {
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = FilePath("no-such-adapter").toStdString();
        });
        m_f->shell.RunCommand(ID_COMM);
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(m_f->boxes[0].first, QMessageBox::Critical);
        QVERIFY(!m_f->boxes[0].second.isEmpty());
        QVERIFY(!m_f->app.OnUpdateComm());
        QVERIFY(!Frame().Action(ID_COMM)->isChecked());
    }

    void tickErrorIsShownOnce() {
        QVERIFY(!Start());
        // A connection whose port has gone: the tick's read fails.
        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        m_f->app.StartPolling({}, 10, LinkMode::Capture);
        m_f->app.Port().Close();
        m_f->shell.UpdateCommandUi();
        QVERIFY(Frame().Action(ID_COMM)->isChecked());
        QTRY_COMPARE(m_f->boxes.size(), 1);
        QTest::qWait(100);
        QCOMPARE(m_f->boxes.size(), 1);
        // The box says Comm is off and what to do.
        QVERIFY2(m_f->boxes[0].second.endsWith("Comm was switched off. Check the cable and "
                                               "the adapter, then switch Comm on again."),
                 qPrintable(m_f->boxes[0].second));
        QVERIFY(!m_f->app.OnUpdateComm());
        QVERIFY(!Frame().Action(ID_COMM)->isChecked());
        // The status says why instead of keeping the last tick's text.
        QVERIFY2(Frame().StatusText().startsWith("Connection off: "),
                 qPrintable(Frame().StatusText()));
    }

    // A dump that was not saved leaves a sign that the next tick's status
    // text does not wipe out; a successful save or a click clears it.
    void failedSaveLeavesALastingWarning() {
        QVERIFY(!Start());
        IAppHost& host = *m_f->shell.Host();
        WarningPane& pane = Frame().Warnings();
        QVERIFY(pane.isHidden());
        host.DumpNotSaved("Dump 3 not saved: disk full");
        host.ReportWarning("Dump counter not stored: read-only");
        host.SetStatusText("Buffer size: 0 Idle: 1");
        QVERIFY(!pane.isHidden());
        QCOMPARE(pane.Count(), 2);
        QCOMPARE(pane.LastReason(), QString("Dump counter not stored: read-only"));
        host.DumpSaved("/tmp/d4.png");
        QVERIFY(pane.isHidden());
        QCOMPARE(Frame().DumpFeedback().text(), QString("Saved: d4.png"));
        host.DumpNotSaved("Dump 5 not saved: disk full");
        QVERIFY(!pane.isHidden());
        pane.click();
        QVERIFY(pane.isHidden());
        QCOMPARE(pane.Count(), 0);
    }

    void receivingText_data() {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<uint>("count");
        QTest::addColumn<bool>("plot");
        QTest::addColumn<QString>("text");
        QTest::newRow("a short answer") << 13ull << 0u << false << "Receiving: 13 bytes, 0 rows";
        QTest::newRow("one row") << 999ull << 1u << false << "Receiving: 999 bytes, 1 row";
        QTest::newRow("rounded down") << 31499ull << 220u << false << "Receiving: 31 kB, 220 rows";
        QTest::newRow("rounded up") << 31500ull << 220u << false << "Receiving: 32 kB, 220 rows";
        QTest::newRow("a plot's one vector")
            << 40ull << 1u << true << "Receiving: 40 bytes, 1 vector";
        QTest::newRow("a plot's vectors")
            << 5200ull << 312u << true << "Receiving: 5 kB, 312 vectors";
    }

    void receivingText() {
        QFETCH(qulonglong, bytes);
        QFETCH(uint, count);
        QFETCH(bool, plot);
        QFETCH(QString, text);
        QCOMPARE(ReceivingText(bytes, count, plot ? DumpParts::Vectors : DumpParts::Rows), text);
    }

    // A capture from a real pty, tick by tick under the classic quiet rule:
    // the dump pane follows the dump while the message pane keeps the
    // poll's own text.
    void dumpPaneFollowsTheCapture() {
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        QVERIFY(!Start());
        CZorvikApp& app = m_f->app;
        CaptureOn(pty, "dump%04d.png");
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(app.OnUpdateComm());
        // Ticks by hand; the real timer's ticks wait for an event loop,
        // which this test never runs.
        const auto tick = [&](int n = 1) {
            for (int i = 0; i < n; ++i)
                app.OnTimer(app.TimerId());
        };
        const auto send = [&](const QByteArray& bytes) {
            const int before = TestSupport::BytesWaiting(app.Port().NativeHandle());
            return pty.Write(bytes) &&
                   TestSupport::WaitForBytes(app.Port().NativeHandle(), before + int(bytes.size()));
        };
        DumpPane& pane = Frame().DumpFeedback();
        QVERIFY(pane.isHidden());
        // A file was shown before: the capture takes its name away.
        m_f->shell.Document()->SetPathName("/bench/old.pcl");

        // The dump comes over several ticks, as a real one does (and as the
        // pty's input buffer needs).
        const QByteArray page = Page(220);
        constexpr int kChunk = 3900;
        for (qsizetype at = 0; at < page.size(); at += kChunk) {
            QVERIFY(send(page.mid(at, kChunk)));
            tick();
            const qsizetype arrived = std::min(at + kChunk, page.size());
            QVERIFY2(
                pane.text().startsWith(QString("Receiving: %1 kB, ").arg((arrived + 500) / 1000)),
                qPrintable(pane.text()));
        }
        QCOMPARE(pane.text(), QString("Receiving: 17 kB, 220 rows"));
        QVERIFY(!pane.isHidden());
        QCOMPARE(Frame().windowTitle(), QString::fromStdString(app.CaptureCaption()) + " - Zorvik");
        QVERIFY(Frame().windowTitle().startsWith("Captured 20"));
        QVERIFY(m_f->shell.Document()->GetPathName().empty());
        QCOMPARE(Frame().StatusText(), QString("Buffer size: %1 Idle: 1").arg(page.size()));
        tick(6); // saved at idle 7
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));
        QCOMPARE(pane.toolTip(), FilePath("dump0002.png"));
        QCOMPARE(Frame().windowTitle(), QString("dump0002.png - Zorvik"));
        QCOMPARE(m_f->shell.Document()->PictureCaption(), std::string("dump0002.png"));
        QVERIFY(QFile::exists(FilePath("dump0002.png")));
        // Dragged out of the view, the capture is its saved file.
        QCOMPARE(DraggedFile(DragFrom(Frame().View().viewport(),
                                      Frame().View().viewport()->rect().center())),
                 FilePath("dump0002.png"));
        QCOMPARE(Frame().StatusText(), QString("Buffer size: 0 Idle: 7"));
        tick(3);
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));

        // Bytes that hold no page: shown while they come, then the pane
        // goes back to the last dump saved.
        QVERIFY(send("HP8563E,001\r\n"));
        tick();
        QVERIFY2(pane.text().startsWith("Receiving: 13 bytes, "), qPrintable(pane.text()));
        tick(5);
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));

        // Switching off in the middle of a dump: nothing is arriving.
        QVERIFY(send(page.left(3000)));
        tick();
        QVERIFY(pane.text().startsWith("Receiving: 3 kB"));
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(!app.OnUpdateComm());
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));
        QVERIFY(m_f->boxes.isEmpty());
    }

    // A capture saved as a PDF page says when and where it was captured and
    // what the instrument answered, in the metadata PDF readers show.
    void pdfDumpSaysWhenAndWhere() {
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdfinfo) is not installed");
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        QVERIFY(!Start());
        CZorvikApp& app = m_f->app;
        CaptureOn(pty, "scope%02d.pdf");
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nGpibId = 12; });
        app.NoteIdentity("ADVANTEST,R3273,0,B01 & <x>");
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(app.OnUpdateComm());
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QByteArray page = Page(20);
        QVERIFY(pty.Write(page));
        QVERIFY(TestSupport::WaitForBytes(app.Port().NativeHandle(), int(page.size())));
        for (int i = 0; i < 8; ++i)
            app.OnTimer(app.TimerId());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        m_f->shell.RunCommand(ID_COMM);
        const QString saved = FilePath("scope02.pdf");
        QVERIFY2(QFile::exists(saved), qPrintable(Frame().DumpFeedback().text()));

        QProcess run;
        run.start(pdfinfo, {"-meta", saved});
        QVERIFY(run.waitForFinished(30000));
        const QString meta = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(meta.contains("<dc:source>GPIB address 12 on " +
                               QString::fromStdString(pty.SlavePath()) + "</dc:source>"),
                 qPrintable(meta));
        QVERIFY2(meta.contains(">ADVANTEST,R3273,0,B01 &amp; &lt;x&gt;</rdf:li>"),
                 qPrintable(meta));
        const QRegularExpressionMatch created =
            QRegularExpression("<xmp:CreateDate>([^<]+)</xmp:CreateDate>").match(meta);
        QVERIFY2(created.hasMatch(), qPrintable(meta));
        const QDateTime when = QDateTime::fromString(created.captured(1), Qt::ISODate);
        QVERIFY2(when >= before && when <= after, qPrintable(created.captured(1)));
    }

    void ticksAreDroppedWhileASystemDialogIsOpen() {
        QVERIFY(!Start());
        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        {
            SystemDialogScope dialog;
            m_f->app.StartPolling({}, 10, LinkMode::Capture);
            m_f->app.Port().Close();
            QTest::qWait(100);
            QVERIFY(m_f->boxes.isEmpty());
            QVERIFY(m_f->app.OnUpdateComm());
        }
        QTRY_COMPARE(m_f->boxes.size(), 1);
    }

    void openDumpFolderShowsThePatternsFolder_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("folder"); // below the home folder
        QTest::newRow("in the home folder") << "~/Zorvik/Screendump%04d.png"
                                            << "Zorvik";
        QTest::newRow("folder not there yet") << "~/bench/scope/d%d.gif"
                                              << "bench/scope";
        QTest::newRow("no number in the pattern") << "~/same.png"
                                                  << "";
    }

    void openDumpFolderShowsThePatternsFolder() {
        QFETCH(QString, pattern);
        QFETCH(QString, folder);
        FileUrlCatcher fileManager;
        QVERIFY(!Start());
        TestSupport::ChangeSettings(
            m_f->app, [&](AppSettings& s) { s.m_strDumpFile = pattern.toStdString(); });
        m_f->shell.RunCommand(ID_OPEN_DUMP_FOLDER);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        const QString expected = QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + folder);
        QCOMPARE(fileManager.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
        QVERIFY(QFileInfo(expected).isDir());
    }

    void openDumpFolderThatCannotBeMadeSaysSo() {
        FileUrlCatcher fileManager;
        WriteFile(FilePath("plain file"), "x");
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strDumpFile = FilePath("plain file/d%04d.png").toStdString();
        });
        m_f->shell.RunCommand(ID_OPEN_DUMP_FOLDER);
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(m_f->boxes[0].second, "Cannot create the dump folder " + FilePath("plain file"));
        QVERIFY(fileManager.urls.isEmpty());
    }

    void demoCapturesFromTheSimulator() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
        qputenv("XDG_DATA_HOME", m_f->settings.path().toLocal8Bit() + "/data");
        QVERIFY(!Start({"--demo"}));
        qunsetenv("XDG_DATA_HOME");
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        QVERIFY(m_f->app.OnUpdateComm());
        QVERIFY(Frame().Action(ID_COMM)->isChecked());
        QCOMPARE(Frame().ViewState().Texts().value(2), QString("Demo"));
        const QString pty = QString::fromStdString(m_f->app.Settings().m_strPort);
        QVERIFY2(QFile::exists(pty), qPrintable(pty));
        // For this run only: the settings keep their values.
        QCOMPARE(Profile::GetProfileString(SettingsKeys::kSection, SettingsKeys::kPort, "unset"),
                 std::string("unset"));
        QCOMPARE(QString::fromStdString(m_f->app.Settings().m_strDumpFile),
                 m_f->settings.path() + "/data/Tovrane/Zorvik/demo/Screendump%04d.png");
        // The demo keeps its own settings store: the dump counter it
        // advances is not the user's.
        Profile::WriteProfileInt(SettingsKeys::kSection, SettingsKeys::kLastDump, 7);
        QVERIFY(QFile::exists(m_f->settings.path() +
                              "/data/Tovrane/Zorvik/demo/config/Tovrane/Zorvik.conf"));
        QVERIFY(!QFile::exists(m_f->settings.path() + "/config/Tovrane/Zorvik.conf"));
        // A real poll tick writes its counters into the message pane's
        // tooltip; the pane itself follows the print.
        QTRY_VERIFY_WITH_TIMEOUT(Frame().StatusTip().startsWith("Buffer size: "), 5000);
        QVERIFY(Frame().StatusTip().contains(" Idle: "));

        m_f->shell.ExitInstance();
        m_f->started = false;
        QVERIFY(!m_f->app.OnUpdateComm());
        QTRY_VERIFY(!QFile::exists(pty)); // the simulator has ended
    }
};

QTEST_MAIN(TestCaptureFeedback)
#include "test_capture_feedback.moc"
