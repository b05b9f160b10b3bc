// The fault log's parts on their own: the name table, the signal-to-code
// mapping, the head lines byte for byte, and the frame-pointer walk over a
// made-up stack (its byte lines, its stops and its bounds).

#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <functional>
#include <vector>

#include "core/fault_handler.h"
#include "core/fault_log.h"

namespace {

// What a writer puts into a file descriptor.
QByteArray Written(const std::function<void(int fd)>& write) {
    QTemporaryFile file;
    if (!file.open())
        return "cannot open a temporary file";
    write(file.handle());
    // The writer advanced the descriptor's own offset to the end of its output, so reading without
    // this rewind would return nothing.
    file.seek(0);
    return file.readAll();
}

// Pads to at least eight digits but never cuts: 0x401000 becomes 00401000, while 0x7FFE12345678
// keeps all twelve digits.
QByteArray Hex8(uint64_t value) {
    return QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(8, '0');
}

// One frame's lines as the log writes them.
QByteArray FrameLines(int n, const QByteArray& bytes, uint64_t returnAddress) {
    // With no bytes the line still keeps its "with " and the blank line after it. The frame number
    // is right-aligned to two places, so frame 0 has two spaces after the stars and frame 10 has
    // one.
    QByteArray text = "         with ";
    for (const char byte : bytes)
        text += QByteArray(1, byte).toHex().toUpper() + ' ';
    text += "\r\n\r\n*** " + QByteArray::number(n).rightJustified(2, ' ') +
            " called from $ADDRESS:" + Hex8(returnAddress) + "\r\n";
    return text;
}

// A made-up stack: frames are word offsets into it.
struct FakeStack {
    // Zero-filled, so a word no test sets reads as a zero link, a zero return address or zero
    // bytes. Links are absolute addresses into this array, so a copied FakeStack would still point
    // into the one it was copied from.
    alignas(16) uintptr_t words[1024] = {};
    // At(1024) is one past the last word, which serves as an address just outside the stack.
    uintptr_t At(int index) const { return reinterpret_cast<uintptr_t>(&words[index]); }
    // Frame at index: next frame pointer and return address.
    void Frame(int index, uintptr_t next, uintptr_t returnAddress) {
        // The link to the next frame comes first and the return address in the word above it, so
        // the bytes shown for a frame begin at index + 2.
        words[index] = next;
        words[index + 1] = returnAddress;
    }
    // The index counts words but count is in bytes.
    QByteArray BytesFrom(int index, int count) const {
        return QByteArray(reinterpret_cast<const char*>(&words[index]), count);
    }
    // The high end is exclusive: words from endIndex on count as unreadable, though the array
    // still holds them.
    MemoryRange Range(int endIndex = 1024) const {
        return {At(0), At(0) + endIndex * sizeof(uintptr_t)};
    }
};

} // namespace

// The writers are called directly with hand-made faults and stacks, and their output is compared
// as raw bytes, so line endings and spacing count too. Each slot ending in _data supplies the rows
// for the slot it is named after, which runs once per row.
class TestFaultLog : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void signalCodes_data();
    void signalCodes();
    void headLines();
    void walk();
    void walkStops_data();
    void walkStops();
    void walkAtMost100Frames();
    void walkFromOwnFrame();
};

void TestFaultLog::names_data() {
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("access violation") << 0xC0000005u << "ACCESS VIOLATION";
    QTest::newRow("misalignment") << 0x80000002u << "DATATYPE MISALIGNMENT";
    QTest::newRow("float divide") << 0xC000008Eu << "FLT DIVIDE BY ZERO";
    QTest::newRow("single step") << 0x80000004u << "SINGLE_STEP";
    QTest::newRow("stack overflow") << 0xC00000FDu << "STACK_OVERFLOW";
    // The signal mapping produces this code, yet the name table has no entry for it, so the
    // fallback text is expected.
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
    // 4 GiB below the stack's low end, far enough that the fault cannot be taken for an overflow.
    const qlonglong far = -(qlonglong(1) << 32);
    row("segv", SIGSEGV, SEGV_MAPERR, far, 0xC0000005u);
    // The address decides, not the signal's detail code: both SEGV_MAPERR and SEGV_ACCERR appear
    // here with an overflow and with a plain access violation.
    row("segv just below the stack", SIGSEGV, SEGV_MAPERR, -64LL, 0xC00000FDu);
    row("segv at the stack's lowest page", SIGSEGV, SEGV_ACCERR, 8LL, 0xC00000FDu);
    row("segv well inside the stack", SIGSEGV, SEGV_ACCERR, 65536LL, 0xC0000005u);
    // Offset 0 is the stack's lowest address, which must not turn signals other than SIGSEGV into
    // a stack overflow.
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
    // An 8 MiB stack. The constants need a 64-bit uintptr_t; a negative offset added to low wraps
    // around to the address below it, so -64 gives 0x7FFEFFFFFFC0.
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
    // The literal is split after \xE4 because a hex escape takes every hex digit that follows, and
    // the next letters, "ffa", are all hex digits.
    const QByteArray expected = stars + "\r\n" +
                                "*** Ett allvarligt fel har intr\xE4"
                                "ffat i Zorvik.EXE 1,0,0,3:\r\n"
                                "*** Felkod C0000005: ACCESS VIOLATION\r\n" +
                                stars + "\r\n" +
                                "***    Adress: 004012AB\r\n"
                                "***   Flaggor: 00000001\r\n"
                                "\r\n  Fault Occured At $ADDRESS:004012AB\r\n";
    QCOMPARE(Written([&](int fd) { WriteFaultLog(fd, fault, {}); }), expected);

    // Unlike the log, the message uses a bare newline between its two lines and has none at its
    // end.
    FixedText message;
    FormatFatalMessage(message, 0xC0000094);
    QCOMPARE(QByteArray(message.data()),
             QByteArray("Allvarligt fel C0000094: (unknown)\n Please send win32fault.log "
                        "to " ZORVIK_SUPPORT_ADDRESS));
}

// Four frames: 20 of many bytes shown, none when the next frame is right
// above, only those up to the next frame, and the walk ends at a zero frame
// pointer (whose frame shows no bytes).
void TestFaultLog::walk() {
    FakeStack stack;
    // Every byte of a word holds the word's index, so bytes taken from the wrong place show up in
    // the output. Frame 0's 20 bytes are eight 02, eight 03 and four 04.
    for (int i = 0; i < 1024; ++i)
        stack.words[i] = 0x0101010101010101u * uintptr_t(i & 0xFF);
    // The gaps between frames set the byte counts: words 2 to 39 are 304 bytes, cut to 20; frames
    // 40 and 42 touch, leaving none; between 42 and 45 only word 44 is free, giving 8.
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
    // A frame is written before its link or return address ends the walk, so the bad frame itself
    // still counts.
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
        // This frame is well formed and links upward, so only the rule that frames must climb to
        // higher addresses can keep it out of the log.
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
        // Words 10 and 11 are the frame and word 12 the only one left, so 8 bytes are expected
        // rather than 20. The link to word 40 now lies outside the range and ends the walk.
        endIndex = 13; // one word of bytes readable after the frame
        break;
    }
    const MemoryRange range = stack.Range(endIndex);
    const QByteArray log = Written([&](int fd) {
        WriteStackTrace(fd, 0x1234, start, {&range, 1});
    });
    QCOMPARE(log.count("called from"), frames);
    // Word 12 was never set, hence the zeros; the line end right after the eighth byte shows that
    // no ninth was read.
    if (kind == 5)
        QVERIFY(log.contains("with 00 00 00 00 00 00 00 00 \r\n"));
}

void TestFaultLog::walkAtMost100Frames() {
    FakeStack stack;
    // The chain reaches word 900 at most, inside the range, so only the frame limit can stop the
    // walk. The last frame written is number 99, with return address 0x5000 + 99 = 0x5063.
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
    // The walk reads this thread's real stack, so the test checks only order and shape, not
    // addresses or bytes.
    const MemoryRange stack = CurrentThreadStack();
    QVERIFY(stack.high > stack.low);
    const QByteArray log = Written([&](int fd) { WriteStackTrace(fd, 0x1234, 0, {&stack, 1}); });
    QVERIFY2(log.startsWith("         with "), log.left(40).constData());
    const QByteArray marker = QByteArray(52, '*') + "\r\n         Fault Occured Here:\r\n";
    const qsizetype frame0 = log.indexOf("***  0 called from");
    const qsizetype markerAt = log.indexOf(marker);
    const qsizetype frame1 = log.indexOf("***  1 called from");
    // The marker falls between frame 1's byte line and its "called from" line, with nothing
    // between marker and the latter. A frame 0 position above zero also rules out a failed search,
    // which gives -1.
    QVERIFY(frame0 > 0 && markerAt > frame0 && frame1 == markerAt + marker.size());
    QCOMPARE(log.count(marker), 1);
}

// No application object is created, as the tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(TestFaultLog)
#include "test_fault_log.moc"
