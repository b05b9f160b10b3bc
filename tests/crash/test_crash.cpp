// The real desktop program crashed on purpose (zorvik --crash-test KIND) in
// folders of its own: the fault log's lines byte for byte, the shape of its
// stack trace, the fatal-error message with the log's path on stderr, a
// non-zero exit, no second fault inside the handler (the log is complete
// and names one fault), where the log goes when the current folder will not
// take it, and the module lines that map its addresses to code.
//
// A folder that cannot be written is made real even for the superuser: the
// program runs in a private mount namespace with a read-only or a full
// tmpfs over its working folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

const QByteArray kStars(52, '*');
const QString kLogName = QStringLiteral("Win32Fault.log");

QString ProgramPath() {
    return TestSupport::BuiltProgram("ZORVIK_GUI");
}

// What stands in the working folder while the program runs.
enum class Mount {
    None,
    ReadOnly, // a private read-only tmpfs
    Full,     // a private tmpfs with no free block
};

struct CrashRun {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray errors;
};

// What the program itself wrote to stderr. Under AddressSanitizer with an
// unlimited stack, the runtime warns on its way into a function that does
// not return that it leaves the stack's shadow as it is: its own line, not
// the program's.
QByteArray ProgramErrors(const QByteArray& errors) {
    if (!TestSupport::kAddressSanitized)
        return errors;
    static const QRegularExpression runtimeWarning(
        R"(^==\d+==WARNING: ASan is ignoring requested __asan_handle_no_return: .*\n)"
        R"((?:False positive error reports may follow\n)?(?:For details see .*\n)?)",
        QRegularExpression::MultilineOption);
    return QString::fromLocal8Bit(errors).remove(runtimeWarning).toLocal8Bit();
}

// The fatal-error message as stderr carries it.
QByteArray Message(const QByteArray& codeLine, const QString& logPath) {
    return "Allvarligt fel " + codeLine + "\n Please send " + logPath.toLocal8Bit() +
           " to " ZORVIK_SUPPORT_ADDRESS "\n";
}

// A crash's surroundings: a working folder, a state folder and a home
// folder of its own, so no run writes into the user's real folders.
class CrashRig {
public:
    CrashRig() {
        for (const char* sub : {"work", "state", "home"})
            QDir(m_root.path()).mkpath(sub);
    }
    QString Folder(const char* sub) const {
        return QFileInfo(m_root.path() + '/' + sub).canonicalFilePath();
    }
    QString Work() const { return Folder("work"); }
    QString WorkLog() const { return Work() + '/' + kLogName; }
    QString StateLog() const { return Folder("state") + "/Zorvik/" + kLogName; }
    QString HomeStateLog() const { return Folder("home") + "/.local/state/Zorvik/" + kLogName; }

    // Runs the program with no display, so no message box appears.
    // stateHome: XDG_STATE_HOME, unset when empty.
    CrashRun Run(const QString& kind, Mount mount = Mount::None,
                 const QString& stateHome = QStringLiteral("<state>"),
                 bool unlimitedStack = false) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("HOME", Folder("home"));
        env.remove("XDG_STATE_HOME");
        if (!stateHome.isEmpty())
            env.insert("XDG_STATE_HOME", stateHome == "<state>" ? Folder("state") : stateHome);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Work());
        if (unlimitedStack)
            process.setChildProcessModifier([] {
                struct rlimit limit {};
                ::getrlimit(RLIMIT_STACK, &limit);
                limit.rlim_cur = limit.rlim_max;
                ::setrlimit(RLIMIT_STACK, &limit);
            });
        if (mount == Mount::None)
            process.start(ProgramPath(), {"--crash-test", kind});
        else
            process.start("unshare", UnshareArguments(mount, kind));
        CrashRun run;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.exitStatus = process.exitStatus();
        run.errors = ProgramErrors(process.readAllStandardError());
        return run;
    }

    // unshare's arguments for a private mount namespace (mapped to the
    // superuser when the test is not run by it) with a small tmpfs over the
    // working folder, then the crash inside it.
    static QStringList UnshareArguments(Mount mount, const QString& kind) {
        QStringList arguments = {"--mount"};
        if (::geteuid() != 0)
            arguments << "--map-root-user";
        const QString script =
            mount == Mount::ReadOnly
                ? R"(mount -t tmpfs -o ro,size=64k zorvik "$PWD" && cd "$PWD" && )"
                  R"(exec "$0" --crash-test "$1")"
                : R"(mount -t tmpfs -o size=4k zorvik "$PWD" && cd "$PWD" && )"
                  R"(head -c 4096 /dev/zero >fill; exec "$0" --crash-test "$1")";
        return arguments << "sh"
                         << "-c" << script << ProgramPath() << kind;
    }

private:
    QTemporaryDir m_root;
};

// The six head lines of a log of code.
void CheckHeadLines(const QByteArray& log, const QByteArray& codeLine) {
    const QList<QByteArray> lines = log.split('\n');
    QVERIFY(lines.size() > 6);
    QCOMPARE(lines[0], kStars + '\r');
    QCOMPARE(lines[1], QByteArray("*** Ett allvarligt fel har intr\xE4"
                                  "ffat i Zorvik.EXE 1,0,0,3:\r"));
    QCOMPARE(lines[2], "*** Felkod " + codeLine + '\r');
    QCOMPARE(lines[3], kStars + '\r');
}

// The stack trace: an optional head line, then frames, each a "with" line
// of at most 20 bytes and a "called from" line, the marker at most once;
// then the modules that the addresses fall in, after a blank line.
const QRegularExpression kTrace(
    R"(\A(?:\r\n  Fault Occured At \$ADDRESS:(?<head>[0-9A-F]{8,16})\r\n)?)"
    R"((?: {9}with (?:[0-9A-F]{2} ){0,20}\r\n\r\n)"
    R"((?:\*{52}\r\n {9}Fault Occured Here:\r\n)?)"
    R"(\*\*\* [ \d]\d called from \$ADDRESS:[0-9A-F]{8,16}\r\n)*)"
    R"((?<modules>\r\n(?:\*\*\* module \$ADDRESS:[0-9A-F]{8,16} build-id (?:[0-9a-f]+|none) .+\r\n)+)?\z)");

const QRegularExpression kModuleLine(
    R"(^\*\*\* module \$ADDRESS:(?<base>[0-9A-F]+) build-id (?<id>[0-9a-f]+|none) (?<path>.+)\r$)",
    QRegularExpression::MultilineOption);

// The build id that readelf finds in a file, empty when it finds none.
QString BuildIdOf(const QString& path) {
    QProcess readelf;
    readelf.start("readelf", {"-n", path});
    readelf.waitForFinished();
    const QRegularExpressionMatch id =
        QRegularExpression(R"(Build ID: ([0-9a-f]+))")
            .match(QString::fromLatin1(readelf.readAllStandardOutput()));
    return id.captured(1);
}

// The functions that addr2line places at an address of a file (the inlined
// ones included), one a line.
QString FunctionsAt(const QString& path, qulonglong fileAddress) {
    QProcess addr2line;
    addr2line.start("addr2line",
                    {"-f", "-i", "-C", "-e", path, "0x" + QString::number(fileAddress, 16)});
    addr2line.waitForFinished();
    return QString::fromLocal8Bit(addr2line.readAllStandardOutput());
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void crash_data();
    void crash();
    void unknownKind();
    void logPlace_data();
    void logPlace();
    void moduleLinesMapFrames();

private:
    bool m_privateMounts = false;
};

void TestCrash::initTestCase() {
    if (!QFileInfo(ProgramPath()).isExecutable())
        QSKIP("the desktop program is not built");
    QProcess probe;
    probe.start("unshare", CrashRig::UnshareArguments(Mount::ReadOnly, "none"));
    m_privateMounts = probe.waitForFinished(30000) && probe.exitCode() == 2;
}

void TestCrash::crash_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("codeLine");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("minFrames");
    QTest::addColumn<bool>("unlimitedStack");
    QTest::addColumn<bool>("faultInProgram"); // not in the C or C++ library
    const QByteArray access = "C0000005: ACCESS VIOLATION";
    const QByteArray overflow = "C00000FD: STACK_OVERFLOW";
    const QByteArray continuable = "00000000";
    const QByteArray noncontinuable = "00000001";
    QTest::newRow("segv") << "segv" << access << continuable << 128 + SIGSEGV << 1 << false << true;
    QTest::newRow("fpe") << "fpe" << QByteArray("C0000094: (unknown)") << continuable
                         << 128 + SIGFPE << 1 << false << true;
    QTest::newRow("abort") << "abort" << QByteArray("40000015: (unknown)") << noncontinuable
                           << 128 + SIGABRT << 0 << false << false;
    QTest::newRow("throw") << "throw" << QByteArray("E06D7363: (unknown)") << noncontinuable
                           << 128 + SIGABRT << 0 << false << false;
    QTest::newRow("stack") << "stack" << overflow << continuable << 128 + SIGSEGV << 1 << false
                           << true;
    QTest::newRow("stack overflow on a second thread")
        << "thread-stack" << overflow << continuable << 128 + SIGSEGV << 1 << false << true;
    // A damaged frame pointer leads below the faulting stack pointer: the
    // walk must not read there.
    QTest::newRow("frame pointer in an unreadable stack page")
        << "frame-guard" << access << continuable << 128 + SIGSEGV << 0 << false << true;
    QTest::newRow("frame pointer at the stack's end, stack size unlimited")
        << "frame-end" << access << continuable << 128 + SIGSEGV << 0 << true << true;
}

void TestCrash::crash() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, codeLine);
    QFETCH(QByteArray, flags);
    QFETCH(int, exitCode);
    QFETCH(int, minFrames);
    QFETCH(bool, unlimitedStack);
    QFETCH(bool, faultInProgram);
    if (unlimitedStack) {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_max != RLIM_INFINITY)
            QSKIP("the stack size cannot be made unlimited here");
    }
    const CrashRig rig;
    const CrashRun run = rig.Run(kind, Mount::None, "<state>", unlimitedStack);

    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.errors, Message(codeLine, rig.WorkLog()));
    QCOMPARE(run.exitCode, exitCode);
    QFile file(rig.WorkLog());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();

    CheckHeadLines(log, codeLine);
    const QList<QByteArray> lines = log.split('\n');
    const QRegularExpressionMatch address =
        QRegularExpression(R"(\A\*\*\*    Adress: ([0-9A-F]{8,16})\r\z)").match(lines[4]);
    QVERIFY2(address.hasMatch(), lines[4].constData());
    QCOMPARE(lines[5], "***   Flaggor: " + flags + '\r');

    // The trace follows the six lines, complete and in shape.
    qsizetype traceStart = 0;
    for (int i = 0; i < 6; ++i)
        traceStart = log.indexOf('\n', traceStart) + 1;
    const QString trace = QString::fromLocal8Bit(log.mid(traceStart));
    const QRegularExpressionMatch shape = kTrace.match(trace);
    QVERIFY2(shape.hasMatch(), qPrintable(trace));
    if (!shape.captured("head").isEmpty())
        QCOMPARE(shape.captured("head"), address.captured(1));
    QVERIFY(log.count("called from") >= minFrames);
    QCOMPARE(log.count("Felkod"), 1);
    // The module the fault lies in is named.
    const QString modules = shape.captured("modules");
    QVERIFY2(!modules.isEmpty(), qPrintable(trace));
    if (faultInProgram)
        QVERIFY2(modules.contains(QFileInfo(ProgramPath()).canonicalFilePath()), qPrintable(trace));
}

void TestCrash::unknownKind() {
    const CrashRig rig;
    const CrashRun run = rig.Run("nonsense");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!QFileInfo::exists(rig.WorkLog()));
    QVERIFY(!QFileInfo::exists(rig.StateLog()));
}

// Where the log goes when the working folder will not take it: a link of
// that name is never written through, and a folder that cannot be written
// sends the log to the state folder ($XDG_STATE_HOME, else
// ~/.local/state), which the message then names. With neither, the
// message says that no log was written.
void TestCrash::logPlace_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("place"); // "state", "home state" or "none"
    QTest::newRow("symlink to a file") << "symlink"
                                       << "state";
    QTest::newRow("symlink to no file") << "dangling symlink"
                                        << "state";
    QTest::newRow("hard link to a file") << "hard link"
                                         << "state";
    QTest::newRow("symlink, no XDG_STATE_HOME") << "symlink, no state home"
                                                << "home state";
    QTest::newRow("read-only folder") << "read-only"
                                      << "state";
    QTest::newRow("full folder") << "full"
                                 << "state";
    QTest::newRow("no folder can be written") << "read-only, state home inside"
                                              << "none";
}

void TestCrash::logPlace() {
    QFETCH(QString, fixture);
    QFETCH(QString, place);
    const CrashRig rig;
    const QString victim = rig.Folder("home") + "/victim";
    const QByteArray kept = "a file a crash must not touch\n";
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly) && victimFile.write(kept) == kept.size());
    victimFile.close();

    Mount mount = Mount::None;
    QString stateHome = "<state>";
    if (fixture.startsWith("symlink"))
        QVERIFY(QFile::link(victim, rig.WorkLog()));
    if (fixture == "dangling symlink")
        QVERIFY(QFile::link(rig.Folder("home") + "/made-by-crash", rig.WorkLog()));
    if (fixture == "hard link")
        QCOMPARE(::link(QFile::encodeName(victim), QFile::encodeName(rig.WorkLog())), 0);
    if (fixture.endsWith("no state home"))
        stateHome.clear();
    if (fixture.startsWith("read-only") || fixture == "full") {
        if (!m_privateMounts)
            QSKIP("no private mount namespace can be made here (unshare --mount)");
        mount = fixture == "full" ? Mount::Full : Mount::ReadOnly;
    }
    if (fixture.endsWith("state home inside"))
        stateHome = rig.Work() + "/state";

    const CrashRun run = rig.Run("segv", mount, stateHome);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 128 + SIGSEGV);
    QCOMPARE(TestSupport::ReadFile(victim), kept);
    QVERIFY(!QFileInfo::exists(rig.Folder("home") + "/made-by-crash"));

    const QByteArray codeLine = "C0000005: ACCESS VIOLATION";
    if (place == "none") {
        QCOMPARE(run.errors, "Allvarligt fel " + codeLine +
                                 "\n No fault log could be written; please report this fault "
                                 "to " ZORVIK_SUPPORT_ADDRESS "\n");
        QVERIFY(!QFileInfo::exists(rig.StateLog()));
        return;
    }
    const QString logPath = place == "state" ? rig.StateLog() : rig.HomeStateLog();
    QCOMPARE(run.errors, Message(codeLine, logPath));
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    CheckHeadLines(log.readAll(), codeLine);
}

// The module lines give the load base and build id of the modules that
// the frames fall in: with them addr2line finds the function that faulted.
void TestCrash::moduleLinesMapFrames() {
    if (QStandardPaths::findExecutable("addr2line").isEmpty() ||
        QStandardPaths::findExecutable("readelf").isEmpty())
        QSKIP("addr2line and readelf (binutils) are not installed");
    const CrashRig rig;
    const CrashRun run = rig.Run("segv");
    QCOMPARE(run.exitCode, 128 + SIGSEGV);
    QFile file(rig.WorkLog());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(file.readAll());

    const QString program = QFileInfo(ProgramPath()).canonicalFilePath();
    QRegularExpressionMatch own;
    for (const QRegularExpressionMatch& module : kModuleLine.globalMatch(log))
        if (module.captured("path") == program)
            own = module;
    QVERIFY2(own.hasMatch(), qPrintable(log));
    QCOMPARE(own.captured("id"), BuildIdOf(program));

    const qulonglong base = own.captured("base").toULongLong(nullptr, 16);
    const qulonglong faultAddress = QRegularExpression(R"(Adress: ([0-9A-F]+))")
                                        .match(log)
                                        .captured(1)
                                        .toULongLong(nullptr, 16);
    QVERIFY(faultAddress > base);
    const QString functions = FunctionsAt(program, faultAddress - base);
    QVERIFY2(functions.contains("RaiseAccessViolation"), qPrintable(functions));
    // A frame's return address lies just after its call: the first frame
    // that returns out of the crash test's own code returns into the option
    // handler that called RaiseCrash. The walk starts at the frame pointer
    // the fault left: the optimiser puts RaiseAccessViolation's write before
    // the function sets its own frame pointer, so the walk starts in
    // RaiseCrash's frame, while under the sanitizers the address check comes
    // first and the walk starts one frame lower, returning into RaiseCrash.
    QString callers;
    for (const QRegularExpressionMatch& frame :
         QRegularExpression(R"(\*\*\* [ \d]\d called from \$ADDRESS:([0-9A-F]+))")
             .globalMatch(log)) {
        callers = FunctionsAt(program, frame.captured(1).toULongLong(nullptr, 16) - 1 - base);
        if (!callers.contains("crash_test.cpp"))
            break;
    }
    QVERIFY2(callers.contains("hidden_options.cpp"), qPrintable(callers));
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
