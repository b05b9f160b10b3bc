// The real desktop program at start-up: a termination signal ends a
// start-up message box and the program with it; printing from the command
// line without a display reports on stderr instead of waiting on a box.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "support/test_support.h"

namespace {

constexpr int kStartMs = 20000;
// How soon the program must end once it has what it needs.
constexpr int kEndMs = 5000;

// Whether the process has its own handler for SIGTERM installed, which the
// program does just before start-up proper.
bool CatchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;

    // zorvik on the given Qt platform, its settings and home in the
    // isolated folders, and no printer: CUPS is asked at a socket where
    // nothing listens.
    void Setup(QProcess& zorvik, const QString& platform) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("CUPS_SERVER", m_dir.filePath("no-cups.sock"));
        zorvik.setProcessEnvironment(env);
    }

    static void Stop(QProcess& zorvik) {
        if (zorvik.state() == QProcess::NotRunning)
            return;
        zorvik.kill();
        zorvik.waitForFinished(kEndMs);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("ZORVIK_GUI"))
            QSKIP("ZORVIK_GUI is not set");
        QVERIFY(m_dir.isValid());
    }

    void signalEndsAStartUpBox_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        const QStringList missing{m_dir.filePath("missing.pcl")};
        QTest::newRow("unreadable dump, SIGTERM") << "offscreen" << missing << SIGTERM;
        QTest::newRow("unreadable dump, SIGINT") << "offscreen" << missing << SIGINT;
        // The print's error box is shown only where someone can see it.
        const QString samples = TestSupport::SamplesDir();
        const QStringList print{"--print", samples + "/hp8563e_print.pcl"};
        QTest::newRow("--print without a printer, X11, SIGTERM") << "xcb" << print << SIGTERM;
        QTest::newRow("--print without a printer, X11, SIGINT") << "xcb" << print << SIGINT;
    }

    void signalEndsAStartUpBox() {
        QFETCH(QString, platform);
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        if (platform == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display (run under xvfb-run)");
        if (arguments.contains("--print") && TestSupport::SamplesDir().isEmpty())
            SKIP_WITHOUT_SAMPLES();

        QProcess zorvik;
        Setup(zorvik, platform);
        zorvik.start(qEnvironmentVariable("ZORVIK_GUI"), arguments);
        QVERIFY2(zorvik.waitForStarted(kStartMs), qPrintable(zorvik.errorString()));
        const QDeadlineTimer up(kStartMs);
        while (!CatchesSigterm(zorvik.processId()) && !up.hasExpired() &&
               zorvik.state() == QProcess::Running)
            QTest::qWait(20);
        // The box keeps the program waiting: it does not end on its own.
        QVERIFY2(!zorvik.waitForFinished(500), zorvik.readAllStandardError().constData());

        ::kill(pid_t(zorvik.processId()), signal);
        const bool ended = zorvik.waitForFinished(kEndMs);
        Stop(zorvik);
        QVERIFY2(ended, "the program still waits on its box");
        QCOMPARE(zorvik.exitStatus(), QProcess::NormalExit); // it handled the signal
        QCOMPARE(zorvik.exitCode(), 1);
    }

    void printingWithoutADisplayReportsOnStderr_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString missing = m_dir.filePath("missing.pcl");
        const QString dump = m_dir.filePath("dump.pcl");
        TestSupport::WriteFile(dump, "\x1b*rA\x1b*b1W\xff\x1b*rB");
        QTest::newRow("--print, no printer")
            << QStringList{"--print", dump} << "Could not start print job.";
        QTest::newRow("--print-to, no such printer")
            << QStringList{"--print-to", dump, "NoSuchPrinter"} << "Could not start print job.";
        QTest::newRow("--print, unreadable dump")
            << QStringList{"--print", missing} << missing + "\nCannot find this file.";
    }

    void printingWithoutADisplayReportsOnStderr() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QProcess zorvik;
        Setup(zorvik, "offscreen");
        zorvik.start(qEnvironmentVariable("ZORVIK_GUI"), arguments);
        QVERIFY2(zorvik.waitForStarted(kStartMs), qPrintable(zorvik.errorString()));
        const bool ended = zorvik.waitForFinished(kStartMs);
        Stop(zorvik);
        QVERIFY2(ended, "the program waits on a box nobody sees");
        QCOMPARE(zorvik.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zorvik.exitCode(), 1);
        const QString stderrText = QString::fromLocal8Bit(zorvik.readAllStandardError());
        QVERIFY2(stderrText.contains("zorvik: " + error), qPrintable(stderrText));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
