// The fault log's parts on their own: the name table, the signal-to-code
// mapping, the head lines byte for byte, the fatal-error message, the
// frame-pointer walk over a made-up stack (its byte lines, its stops and its
// bounds), the part of a stack the walk may read, the state folder for the
// log, and the module lines.

#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "crash/fault_handler.h"
#include "crash/fault_log.h"
#include "crash/fault_log_file.h"
#include "crash/module_table.h"
#include "support/test_support.h"

namespace {

// What a writer puts into a file descriptor.
QByteArray Written(const std::function<void(int fd)>& write) {
    QTemporaryFile file;
    if (!file.open())
        return "cannot open a temporary file";
    write(file.handle());
    file.seek(0);
    return file.readAll();
}

QByteArray Hex8(uint64_t value) {
    return QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(8, '0');
}

// One frame's lines as the log writes them.
QByteArray FrameLines(int n, const QByteArray& bytes, uint64_t returnAddress) {
    QByteArray text = "         with ";
    for (const char byte : bytes)
        text += QByteArray(1, byte).toHex().toUpper() + ' ';
    text += "\r\n\r\n*** " + QByteArray::number(n).rightJustified(2, ' ') +
            " called from $ADDRESS:" + Hex8(returnAddress) + "\r\n";
    return text;
}

// A made-up stack: frames are word offsets into it.
struct FakeStack {
    alignas(16) uintptr_t words[1024] = {};
    uintptr_t At(int index) const { return reinterpret_cast<uintptr_t>(&words[index]); }
    // Frame at index: next frame pointer and return address.
    void Frame(int index, uintptr_t next, uintptr_t returnAddress) {
        words[index] = next;
        words[index + 1] = returnAddress;
    }
    QByteArray BytesFrom(int index, int count) const {
        return QByteArray(reinterpret_cast<const char*>(&words[index]), count);
    }
    MemoryRange Range(int endIndex = 1024) const {
        return {At(0), At(0) + endIndex * sizeof(uintptr_t)};
    }
};

} // namespace

class TestFaultLog : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void signalCodes_data();
    void signalCodes();
    void headLines();
    void fatalMessage_data();
    void fatalMessage();
    void walk();
    void walkStops_data();
    void walkStops();
    void walkAtMost100Frames();
    void walkFromOwnFrame();
    void walkableStack_data();
    void walkableStack();
    void fallbackFolder_data();
    void fallbackFolder();
    void moduleLines();
    void recordedModules();
};

void TestFaultLog::names_data() {
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("access violation") << 0xC0000005u << "ACCESS VIOLATION";
    QTest::newRow("misalignment") << 0x80000002u << "DATATYPE MISALIGNMENT";
    QTest::newRow("float divide") << 0xC000008Eu << "FLT DIVIDE BY ZERO";
    QTest::newRow("single step") << 0x80000004u << "SINGLE_STEP";
    QTest::newRow("stack overflow") << 0xC00000FDu << "STACK_OVERFLOW";
    QTest::newRow("integer divide not in the table") << 0xC0000094u << "(unknown)";
    QTest::newRow("C++ exception") << 0xE06D7363u << "(unknown)";
    QTest::newRow("abort") << 0x40000015u << "(unknown)";
}

void TestFaultLog::names() {
    QFETCH(uint, code);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(FaultName(code)), name);
}

void TestFaultLog::signalCodes_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("siCode");
    QTest::addColumn<qlonglong>("offset"); // fault address relative to the stack's low end
    QTest::addColumn<uint>("code");
    const auto row = [](const char* name, int signal, int siCode, qlonglong offset, uint code) {
        QTest::newRow(name) << signal << siCode << offset << code;
    };
    const qlonglong far = -(qlonglong(1) << 32);
    row("segv", SIGSEGV, SEGV_MAPERR, far, 0xC0000005u);
    row("segv just below the stack", SIGSEGV, SEGV_MAPERR, -64LL, 0xC00000FDu);
    row("segv at the stack's lowest page", SIGSEGV, SEGV_ACCERR, 8LL, 0xC00000FDu);
    row("segv well inside the stack", SIGSEGV, SEGV_ACCERR, 65536LL, 0xC0000005u);
    row("int divide", SIGFPE, FPE_INTDIV, 0LL, 0xC0000094u);
    row("int overflow", SIGFPE, FPE_INTOVF, 0LL, 0xC0000095u);
    row("float divide", SIGFPE, FPE_FLTDIV, 0LL, 0xC000008Eu);
    row("float overflow", SIGFPE, FPE_FLTOVF, 0LL, 0xC0000091u);
    row("float underflow", SIGFPE, FPE_FLTUND, 0LL, 0xC0000093u);
    row("float inexact", SIGFPE, FPE_FLTRES, 0LL, 0xC000008Fu);
    row("float invalid", SIGFPE, FPE_FLTINV, 0LL, 0xC0000090u);
    row("subscript", SIGFPE, FPE_FLTSUB, 0LL, 0xC000008Cu);
    row("illegal", SIGILL, ILL_ILLOPN, 0LL, 0xC000001Du);
    row("privileged", SIGILL, ILL_PRVOPC, 0LL, 0xC0000096u);
    row("bus misaligned", SIGBUS, BUS_ADRALN, 0LL, 0x80000002u);
    row("bus other", SIGBUS, BUS_ADRERR, 0LL, 0xC0000006u);
    row("trap", SIGTRAP, TRAP_BRKPT, 0LL, 0x80000003u);
    row("abort", SIGABRT, SI_TKILL, 0LL, 0x40000015u);
}

void TestFaultLog::signalCodes() {
    QFETCH(int, signal);
    QFETCH(int, siCode);
    QFETCH(qlonglong, offset);
    QFETCH(uint, code);
    const MemoryRange stack{uintptr_t{0x7FFF00000000}, uintptr_t{0x7FFF00800000}};
    QCOMPARE(FaultCodeForSignal(signal, siCode, stack.low + offset, stack), code);
}

void TestFaultLog::headLines() {
    FaultRecord fault;
    fault.code = 0xC0000005;
    fault.flags = kFaultNoncontinuable;
    fault.address = 0x4012AB;
    fault.framePointer = 0x10; // not readable: the trace ends after its head line
    const QByteArray stars(52, '*');
    const QByteArray expected = stars + "\r\n" +
                                "*** Ett allvarligt fel har intr\xE4"
                                "ffat i Zorvik.EXE 1,0,0,3:\r\n"
                                "*** Felkod C0000005: ACCESS VIOLATION\r\n" +
                                stars + "\r\n" +
                                "***    Adress: 004012AB\r\n"
                                "***   Flaggor: 00000001\r\n"
                                "\r\n  Fault Occured At $ADDRESS:004012AB\r\n";
    QCOMPARE(Written([&](int fd) { WriteFaultLog(fd, fault, {}, {}); }), expected);
}

// The message names the log by its full path; the box's 255 characters
// keep the code, the file's own name and the address and cut the path's
// beginning; without a log it asks for none.
void TestFaultLog::fatalMessage_data() {
    QTest::addColumn<QByteArray>("path"); // "-": no log
    QTest::addColumn<bool>("box");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray head = "Allvarligt fel C0000094: (unknown)\n ";
    const QByteArray tail = " to " ZORVIK_SUPPORT_ADDRESS;
    const QByteArray path = "/home/u/Win32Fault.log";
    const QByteArray longPath = "/home/u/" + QByteArray(300, 'f') + "/Win32Fault.log";
    QTest::newRow("full") << path << false << head + "Please send " + path + tail;
    QTest::newRow("box") << path << true << head + "Please send " + path + tail;
    QTest::newRow("long path in full")
        << longPath << false << head + "Please send " + longPath + tail;
    const qsizetype kept = 255 - (head.size() + 12 + 3 + tail.size());
    QTest::newRow("long path in the box")
        << longPath << true << head + "Please send ..." + longPath.right(kept) + tail;
    QTest::newRow("no log") << QByteArray("-") << false
                            << head + "No fault log could be written; please report this fault" +
                                   tail;
}

void TestFaultLog::fatalMessage() {
    QFETCH(QByteArray, path);
    QFETCH(bool, box);
    QFETCH(QByteArray, expected);
    const char* logPath = path == "-" ? nullptr : path.constData();
    FatalMessageText full;
    FatalBoxText shown;
    TextBuffer& message = box ? static_cast<TextBuffer&>(shown) : full;
    FormatFatalMessage(message, 0xC0000094, logPath);
    QCOMPARE(QByteArray(message.data()), expected);
    QVERIFY(!box || message.size() <= 255);
}

// Four frames: 20 of many bytes shown, none when the next frame is right
// above, only those up to the next frame, and the walk ends at a zero frame
// pointer (whose frame shows no bytes).
void TestFaultLog::walk() {
    FakeStack stack;
    for (int i = 0; i < 1024; ++i)
        stack.words[i] = 0x0101010101010101u * uintptr_t(i & 0xFF);
    stack.Frame(0, stack.At(40), 0x401000);
    stack.Frame(40, stack.At(42), 0x7FFE12345678);
    stack.Frame(42, stack.At(45), 0x403000);
    stack.Frame(45, 0, 0x404000);
    const MemoryRange range = stack.Range();
    const QByteArray expected =
        "\r\n  Fault Occured At $ADDRESS:0040ABCD\r\n" +
        FrameLines(0, stack.BytesFrom(2, 20), 0x401000) + FrameLines(1, {}, 0x7FFE12345678) +
        FrameLines(2, stack.BytesFrom(44, 8), 0x403000) + FrameLines(3, {}, 0x404000);
    QCOMPARE(Written([&](int fd) {
                 WriteStackTrace(fd, 0x40ABCD, stack.At(0), {&range, 1});
             }),
             expected);
}

void TestFaultLog::walkStops_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("frames"); // frame lines written
    QTest::newRow("zero return address") << 0 << 1;
    QTest::newRow("next frame below") << 1 << 2;
    QTest::newRow("next frame outside the stack") << 2 << 2;
    QTest::newRow("misaligned next frame") << 3 << 2;
    QTest::newRow("first frame outside the stack") << 4 << 0;
    QTest::newRow("bytes stop at the stack's end") << 5 << 1;
}

void TestFaultLog::walkStops() {
    QFETCH(int, kind);
    QFETCH(int, frames);
    FakeStack stack;
    int endIndex = 1024;
    uintptr_t start = stack.At(10);
    switch (kind) {
    case 0:
        stack.Frame(10, stack.At(20), 0);
        break;
    case 1:
        stack.Frame(10, stack.At(20), 0x1000);
        stack.Frame(20, stack.At(4), 0x2000);
        stack.Frame(4, stack.At(30), 0x3000);
        break;
    case 2:
        stack.Frame(10, stack.At(20), 0x1000);
        stack.Frame(20, stack.At(1024), 0x2000);
        break;
    case 3:
        stack.Frame(10, stack.At(20), 0x1000);
        stack.Frame(20, stack.At(30) + 3, 0x2000);
        break;
    case 4:
        start = stack.At(1024);
        break;
    case 5:
        stack.Frame(10, stack.At(40), 0x1000);
        endIndex = 13; // one word of bytes readable after the frame
        break;
    }
    const MemoryRange range = stack.Range(endIndex);
    const QByteArray log = Written([&](int fd) {
        WriteStackTrace(fd, 0x1234, start, {&range, 1});
    });
    QCOMPARE(log.count("called from"), frames);
    if (kind == 5)
        QVERIFY(log.contains("with 00 00 00 00 00 00 00 00 \r\n"));
}

void TestFaultLog::walkAtMost100Frames() {
    FakeStack stack;
    for (int i = 0; i < 300; ++i)
        stack.Frame(3 * i, stack.At(3 * i + 3), 0x5000 + i);
    const MemoryRange range = stack.Range();
    const QByteArray log = Written([&](int fd) {
        WriteStackTrace(fd, 0x1234, stack.At(0), {&range, 1});
    });
    QCOMPARE(log.count("called from"), 100);
    QVERIFY(log.endsWith("*** 99 called from $ADDRESS:00005063\r\n"));
}

// Without a frame pointer the walk starts in its own frame: no head line,
// and the marker stands before frame 1's line.
void TestFaultLog::walkFromOwnFrame() {
    const MemoryRange stack = CurrentThreadStack();
    QVERIFY(stack.high > stack.low);
    const QByteArray log = Written([&](int fd) { WriteStackTrace(fd, 0x1234, 0, {&stack, 1}); });
    QVERIFY2(log.startsWith("         with "), log.left(40).constData());
    const QByteArray marker = QByteArray(52, '*') + "\r\n         Fault Occured Here:\r\n";
    const qsizetype frame0 = log.indexOf("***  0 called from");
    const qsizetype markerAt = log.indexOf(marker);
    const qsizetype frame1 = log.indexOf("***  1 called from");
    QVERIFY(frame0 > 0 && markerAt > frame0 && frame1 == markerAt + marker.size());
    QCOMPARE(log.count(marker), 1);
}

// The walk reads a stack from the faulting stack pointer up: below it the
// system's range can hold unmapped or unreadable pages.
void TestFaultLog::walkableStack_data() {
    QTest::addColumn<qlonglong>("stackPointer"); // relative to the stack's low end
    QTest::addColumn<qlonglong>("low");          // the range walked, relative; -1: none
    QTest::addColumn<qlonglong>("high");
    const qlonglong size = 0x800000;
    QTest::newRow("inside") << 0x7F0000LL << 0x7F0000LL << size;
    QTest::newRow("at the low end") << 0LL << 0LL << size;
    QTest::newRow("just below: an overflow") << -4096LL << 0LL << size;
    QTest::newRow("far below: another stack") << -(1LL << 30) << -1LL << -1LL;
    QTest::newRow("above: another stack") << size << -1LL << -1LL;
}

void TestFaultLog::walkableStack() {
    QFETCH(qlonglong, stackPointer);
    QFETCH(qlonglong, low);
    QFETCH(qlonglong, high);
    const uintptr_t base = 0x7FFF00000000;
    const MemoryRange stack{base, base + 0x800000};
    const MemoryRange walked = WalkableStack(stack, base + stackPointer);
    if (low < 0) {
        QCOMPARE(walked.high, walked.low);
        return;
    }
    QCOMPARE(walked.low, base + low);
    QCOMPARE(walked.high, base + high);
    QCOMPARE(WalkableStack({}, base).high, uintptr_t{0});
}

void TestFaultLog::fallbackFolder_data() {
    QTest::addColumn<QByteArray>("stateHome"); // "-": unset
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("folder");
    QTest::newRow("XDG_STATE_HOME") << QByteArray("/s") << QByteArray("/h") << "/s/Zorvik";
    QTest::newRow("unset") << QByteArray("-") << QByteArray("/h") << "/h/.local/state/Zorvik";
    QTest::newRow("empty") << QByteArray("") << QByteArray("/h") << "/h/.local/state/Zorvik";
    QTest::newRow("relative, ignored")
        << QByteArray("state") << QByteArray("/h") << "/h/.local/state/Zorvik";
    QTest::newRow("no home either") << QByteArray("-") << QByteArray("-") << "";
}

void TestFaultLog::fallbackFolder() {
    QFETCH(QByteArray, stateHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, folder);
    const auto value = [](const QByteArray& text) {
        return text == "-" ? nullptr : text.constData();
    };
    QCOMPARE(QString::fromStdString(FaultLogFallbackFolder(value(stateHome), value(home))), folder);
}

// One line for each module that the fault address or a frame falls in, in
// the table's order, after a blank line.
void TestFaultLog::moduleLines() {
    FakeStack stack;
    stack.Frame(0, stack.At(4), 0x7F0000001234);
    stack.Frame(4, 0, 0x401000);
    const MemoryRange range = stack.Range();
    ModuleRecord modules[3];
    modules[0].base = 0x400000;
    modules[0].extent = {0x400000, 0x402000};
    modules[0].buildId[0] = 0xAB;
    modules[0].buildId[1] = 0x01;
    modules[0].buildIdSize = 2;
    modules[0].path = "/usr/bin/zorvik";
    modules[1].base = 0x7E0000000000;
    modules[1].extent = {0x7E0000000000, 0x7E0000100000};
    modules[1].path = "/lib/unused.so";
    modules[2].base = 0x7F0000000000;
    modules[2].extent = {0x7F0000000000, 0x7F0000100000};
    modules[2].path = "/lib/libc.so.6";
    FaultRecord fault;
    fault.address = 0x7F0000000010;
    fault.framePointer = stack.At(0);
    const QByteArray log = Written([&](int fd) {
        QVERIFY(WriteFaultLog(fd, fault, {&range, 1}, modules));
    });
    QVERIFY2(log.endsWith("***  1 called from $ADDRESS:00401000\r\n"
                          "\r\n"
                          "*** module $ADDRESS:00400000 build-id ab01 /usr/bin/zorvik\r\n"
                          "*** module $ADDRESS:7F0000000000 build-id none /lib/libc.so.6\r\n"),
             log.constData());
    QVERIFY(Written([&](int fd) { WriteModuleLines(fd, {}, modules); }).isEmpty());
}

// The real table: the test program and the C library, each with the build
// id the linker gave it.
void TestFaultLog::recordedModules() {
    RecordLoadedModules();
    const auto holding = [](const void* address) -> const ModuleRecord* {
        for (const ModuleRecord& module : RecordedModules())
            if (module.extent.Contains(reinterpret_cast<uintptr_t>(address), 1))
                return &module;
        return nullptr;
    };
    char self[4096] = {};
    QVERIFY(::readlink("/proc/self/exe", self, sizeof self - 1) > 0);
    const ModuleRecord* program = holding(reinterpret_cast<const void*>(&FaultName));
    QVERIFY(program);
    QCOMPARE(QByteArray(program->path), QByteArray(self));
    QCOMPARE(program->buildIdSize, std::size_t{20});
    // write() is the C library's, or the address sanitizer's runtime's that
    // wraps it: the table names the module the loader says holds it.
    const void* write = reinterpret_cast<const void*>(&::write);
    Dl_info loaded{};
    QVERIFY(::dladdr(write, &loaded) != 0 && loaded.dli_fname);
    QVERIFY2(QByteArray(loaded.dli_fname)
                 .contains(TestSupport::kAddressSanitized ? "libasan.so" : "libc.so"),
             loaded.dli_fname);
    const ModuleRecord* libc = holding(write);
    QVERIFY(libc);
    QCOMPARE(QByteArray(libc->path), QByteArray(loaded.dli_fname));
    QVERIFY(libc->buildIdSize > 0);
    // A second gathering adds nothing new.
    const std::size_t count = RecordedModules().size();
    RecordLoadedModules();
    QCOMPARE(RecordedModules().size(), count);
}

QTEST_APPLESS_MAIN(TestFaultLog)
#include "test_fault_log.moc"
