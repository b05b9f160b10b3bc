/*
 * Builds the fatal-error message and the fault log in fixed buffers and writes them with plain
 * write calls. WriteFaultLog sets the log's order: head lines, stack walk, then module lines,
 * where the addresses collected by the walk choose the modules. Its head lines are put together in
 * a TextBuffer and go through WriteLogText to WriteAll. A failed write is remembered, not acted
 * on, so the later parts are still tried and the caller learns of it from the result.
 * CurrentThreadStack and WalkableStack supply the bounds for reading a stack.
 */
#include "crash/fault_log.h"

#include <cerrno>
#include <pthread.h>
#include <unistd.h>

#include "crash/module_table.h"

namespace {

struct FaultNameEntry {
    uint32_t code;
    const char* name;
};

// Three names have blanks where the others have underscores; that is how
// the log has always spelled them.
constexpr FaultNameEntry kFaultNames[] = {
    {0x80000002, "DATATYPE MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT DIVIDE BY ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

constexpr const char* kStars = "****************************************************\n";
// Windows-1252 text: the byte 0xE4 is the "a" with diaeresis.
constexpr const char* kHeadline = "*** Ett allvarligt fel har intr\xE4"
                                  "ffat i Zorvik.EXE ";

// Repeats write until all the bytes are taken, since one call may take only part of them. A call
// interrupted by a signal is tried again; a result of zero counts as failure, so the loop cannot
// spin without progress.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t Length(const char* text) {
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

const char* FaultName(uint32_t code) {
    for (const FaultNameEntry& entry : kFaultNames)
        if (entry.code == code)
            return entry.name;
    return "(unknown)";
}

// Stops silently at the capacity. The terminator always has room, because FixedText's storage is
// one byte larger than its capacity.
TextBuffer& TextBuffer::Add(const char* text) {
    while (*text && m_size < m_capacity)
        m_text[m_size++] = *text++;
    m_text[m_size] = '\0';
    return *this;
}

TextBuffer& TextBuffer::Add(char c) {
    const char text[2] = {c, '\0'};
    return Add(text);
}

// Digits come out lowest first, are padded with zeros and then reversed: 0x1A with minDigits 8
// gives "0000001A". Sixteen digits hold any 64-bit value, so a larger minDigits has no further
// effect.
TextBuffer& TextBuffer::Hex(uint64_t value, int minDigits) {
    char digits[17];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < minDigits && count < 16)
        digits[count++] = '0';
    char text[17];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    text[count] = '\0';
    return Add(text);
}

// Works like Hex but pads with blanks: 7 in width 2 gives " 7". Ten digits are enough for the
// largest value, 4294967295.
TextBuffer& TextBuffer::Dec(uint32_t value, int width) {
    char digits[11];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width && count < 10)
        digits[count++] = ' ';
    char text[11];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    text[count] = '\0';
    return Add(text);
}

bool WriteLogText(int fd, const TextBuffer& text) {
    const char* start = text.data();
    const char* end = start + text.size();
    bool written = true;
    for (const char* p = start; p < end; ++p) {
        if (*p != '\n')
            continue;
        // The write stands before "&& written" so that it is still made after an earlier failure;
        // the other order would skip it.
        written = WriteAll(fd, start, static_cast<std::size_t>(p - start)) && written;
        written = WriteAll(fd, "\r\n", 2) && written;
        start = p + 1;
    }
    // What follows the last line feed, possibly nothing, goes out without a line end of its own.
    return WriteAll(fd, start, static_cast<std::size_t>(end - start)) && written;
}

void FormatFatalMessage(TextBuffer& message, uint32_t code, const char* logPath) {
    message.Clear();
    message.Add("Allvarligt fel ").Hex(code, 8).Add(": ").Add(FaultName(code));
    if (!logPath) {
        message.Add("\n No fault log could be written; please report this fault to ")
            .Add(ZORVIK_SUPPORT_ADDRESS);
        return;
    }
    message.Add("\n Please send ");
    constexpr const char* kTail = " to " ZORVIK_SUPPORT_ADDRESS;
    constexpr const char* kCut = "...";
    // The room left after the fixed text decides whether the path is shortened. With room 100, a
    // tail of 30 and a path of 90, the last 67 characters are kept: 3 + 67 + 30 fills the 100
    // exactly.
    const std::size_t room = message.capacity() - message.size();
    const std::size_t tail = Length(kTail);
    const std::size_t path = Length(logPath);
    if (path + tail > room && room > tail + Length(kCut)) {
        const std::size_t kept = room - tail - Length(kCut);
        message.Add(kCut).Add(logPath + path - kept);
    } else {
        message.Add(logPath);
    }
    message.Add(kTail);
}

bool WriteFaultLog(int fd, const FaultRecord& fault, std::span<const MemoryRange> readable,
                   std::span<const ModuleRecord> modules) {
    bool written = true;
    LogLine line;
    // Writes the line and empties it for the next.
    const auto put = [&](TextBuffer& text) {
        written = WriteLogText(fd, text) && written;
        text.Clear();
    };
    put(line.Add(kStars));
    put(line.Add(kHeadline).Add(ZORVIK_VERSION_TEXT).Add(":\n"));
    put(line.Add("*** Felkod ").Hex(fault.code, 8).Add(": ").Add(FaultName(fault.code)).Add('\n'));
    put(line.Add(kStars));
    put(line.Add("***    Adress: ").Hex(fault.address, 8).Add('\n'));
    put(line.Add("***   Flaggor: ").Hex(fault.flags, 8).Add('\n'));
    // The fault address goes in first and the walk appends up to 100 return addresses, which is
    // why the capacity is 101. The walk must therefore run before the module lines are written.
    FrameAddresses frames;
    frames.Add(fault.address);
    written = WriteStackTrace(fd, fault.address, fault.framePointer, readable, &frames) && written;
    return WriteModuleLines(fd, {frames.values, frames.count}, modules) && written;
}

MemoryRange CurrentThreadStack() {
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return {};
    void* base = nullptr;
    std::size_t size = 0;
    MemoryRange range;
    if (::pthread_attr_getstack(&attr, &base, &size) == 0) {
        range.low = reinterpret_cast<uintptr_t>(base);
        range.high = range.low + size;
    }
    ::pthread_attr_destroy(&attr);
    return range;
}

// Suppose the stack starts at 0x700000. A stack pointer of 0x6FF000 is 0x1000 below it, within the
// reach of 0x100000, and gives the whole stack; 0x500000 is 0x200000 below and gives an empty
// range. The earlier tests ensure that the subtraction cannot wrap.
MemoryRange WalkableStack(const MemoryRange& stack, uintptr_t stackPointer) {
    if (stack.low >= stack.high || stackPointer >= stack.high)
        return {};
    if (stackPointer >= stack.low)
        return {stackPointer, stack.high};
    if (stack.low - stackPointer <= kStackGuardReach)
        return stack;
    return {};
}
