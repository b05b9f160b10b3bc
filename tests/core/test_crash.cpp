// The real desktop program crashed on purpose (zorvik --crash-test KIND) in
// a temporary folder: the fault log's lines byte for byte, the shape of its
// stack trace, the fatal-error message on stderr, a non-zero exit, and no
// second fault inside the handler (the log is complete and names one fault).

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "support/test_support.h"

namespace {

struct CrashRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray log, errors;
    bool hasLog = false;
};

// Runs the program in folder with no display, so no message box appears.
CrashRun RunCrash(const QString& folder, const QString& kind) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(TestSupport::BuiltProgram("ZORVIK_GUI"), {"--crash-test", kind});
    CrashRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.errors = process.readAllStandardError();
    QFile log(folder + "/Win32Fault.log");
    run.hasLog = log.open(QIODevice::ReadOnly);
    if (run.hasLog)
        run.log = log.readAll();
    return run;
}

const QByteArray kStars(52, '*');

// The stack trace: an optional head line, then frames, each a "with" line
// of at most 20 bytes and a "called from" line, the marker at most once.
const QRegularExpression
    kTrace(R"(\A(?:\r\n  Fault Occured At \$ADDRESS:(?<head>[0-9A-F]{8,16})\r\n)?)"
           R"((?: {9}with (?:[0-9A-F]{2} ){0,20}\r\n\r\n)"
           R"((?:\*{52}\r\n {9}Fault Occured Here:\r\n)?)"
           R"(\*\*\* [ \d]\d called from \$ADDRESS:[0-9A-F]{8,16}\r\n)*\z)");

} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void crash_data();
    void crash();
    void unknownKind();
    void logFolderNotWritable();
};

void TestCrash::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_GUI").isEmpty())
        QSKIP("the desktop program is not built");
}

void TestCrash::crash_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("codeLine");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("minFrames");
    QTest::newRow("segv") << "segv" << QByteArray("C0000005: ACCESS VIOLATION")
                          << QByteArray("00000000") << 128 + SIGSEGV << 1;
    QTest::newRow("fpe") << "fpe" << QByteArray("C0000094: (unknown)") << QByteArray("00000000")
                         << 128 + SIGFPE << 1;
    QTest::newRow("abort") << "abort" << QByteArray("40000015: (unknown)") << QByteArray("00000001")
                           << 128 + SIGABRT << 0;
    QTest::newRow("throw") << "throw" << QByteArray("E06D7363: (unknown)") << QByteArray("00000001")
                           << 128 + SIGABRT << 0;
    QTest::newRow("stack") << "stack" << QByteArray("C00000FD: STACK_OVERFLOW")
                           << QByteArray("00000000") << 128 + SIGSEGV << 1;
}

void TestCrash::crash() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, codeLine);
    QFETCH(QByteArray, flags);
    QFETCH(int, exitCode);
    QFETCH(int, minFrames);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CrashRun run = RunCrash(folder.path(), kind);

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.errors, "Allvarligt fel " + codeLine +
                             "\n Please send win32fault.log to " ZORVIK_SUPPORT_ADDRESS "\n");
    QVERIFY(run.hasLog);

    const QList<QByteArray> lines = run.log.split('\n');
    QVERIFY(lines.size() > 6);
    QCOMPARE(lines[0], kStars + '\r');
    QCOMPARE(lines[1], QByteArray("*** Ett allvarligt fel har intr\xE4"
                                  "ffat i Zorvik.EXE 1,0,0,3:\r"));
    QCOMPARE(lines[2], "*** Felkod " + codeLine + '\r');
    QCOMPARE(lines[3], kStars + '\r');
    const QRegularExpressionMatch address =
        QRegularExpression(R"(\A\*\*\*    Adress: ([0-9A-F]{8,16})\r\z)").match(lines[4]);
    QVERIFY2(address.hasMatch(), lines[4].constData());
    QCOMPARE(lines[5], "***   Flaggor: " + flags + '\r');

    // The trace follows the six lines, complete and in shape.
    qsizetype traceStart = 0;
    for (int i = 0; i < 6; ++i)
        traceStart = run.log.indexOf('\n', traceStart) + 1;
    const QString trace = QString::fromLatin1(run.log.mid(traceStart));
    const QRegularExpressionMatch shape = kTrace.match(trace);
    QVERIFY2(shape.hasMatch(), qPrintable(trace));
    if (!shape.captured("head").isEmpty())
        QCOMPARE(shape.captured("head"), address.captured(1));
    QVERIFY(run.log.count("called from") >= minFrames);
    QCOMPARE(run.log.count("Felkod"), 1);
}

void TestCrash::unknownKind() {
    QTemporaryDir folder;
    const CrashRun run = RunCrash(folder.path(), "nonsense");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.hasLog);
}

// No log can be written: the message still names the fault.
void TestCrash::logFolderNotWritable() {
    if (::geteuid() == 0)
        QSKIP("a folder's permissions do not stop the superuser");
    QTemporaryDir folder;
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    const CrashRun run = RunCrash(folder.path(), "segv");
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(run.exitCode, 128 + SIGSEGV);
    QVERIFY(!run.hasLog);
    QVERIFY(run.errors.startsWith("Allvarligt fel C0000005: ACCESS VIOLATION\n"));
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
