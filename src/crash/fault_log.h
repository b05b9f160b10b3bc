#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The fault log "Win32Fault.log" and the fatal-error message. Everything
// here runs inside a fatal-signal handler: no allocation, no stdio, only
// write(2) on a file descriptor the caller opened.

// Exception codes of the log, as the program has always written them.
namespace FaultCode {
inline constexpr uint32_t kDatatypeMisalignment = 0x80000002;
inline constexpr uint32_t kBreakpoint = 0x80000003;
inline constexpr uint32_t kAccessViolation = 0xC0000005;
inline constexpr uint32_t kInPageError = 0xC0000006;
inline constexpr uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kFltDivideByZero = 0xC000008E;
inline constexpr uint32_t kFltInexactResult = 0xC000008F;
inline constexpr uint32_t kFltInvalidOperation = 0xC0000090;
inline constexpr uint32_t kFltOverflow = 0xC0000091;
inline constexpr uint32_t kFltUnderflow = 0xC0000093;
inline constexpr uint32_t kIntDivideByZero = 0xC0000094;
inline constexpr uint32_t kIntOverflow = 0xC0000095;
inline constexpr uint32_t kPrivInstruction = 0xC0000096;
inline constexpr uint32_t kStackOverflow = 0xC00000FD;
// An uncaught C++ exception.
inline constexpr uint32_t kCppException = 0xE06D7363;
// The program ended itself (abort): the code of a fatal application exit.
inline constexpr uint32_t kFatalAppExit = 0x40000015;
} // namespace FaultCode

// Exception flags: a fault the program could in principle go on from, and
// one it cannot (abort, an uncaught exception).
inline constexpr uint32_t kFaultContinuable = 0;
inline constexpr uint32_t kFaultNoncontinuable = 1;

// An access this far below a stack's lowest address still counts as
// running off the stack (the kernel keeps a guard gap of this order).
inline constexpr uintptr_t kStackGuardReach = uintptr_t{1} << 20;

// The log's file name, in whichever folder it is written.
inline constexpr const char* kFaultLogName = "Win32Fault.log";

// The name the log gives a code; "(unknown)" for a code not in its table.
const char* FaultName(uint32_t code);

// A memory range the stack walk may read: [low, high).
struct MemoryRange {
    uintptr_t low = 0;
    uintptr_t high = 0;
    bool Contains(uintptr_t address, std::size_t size) const {
        return address >= low && address <= high && size <= high - address;
    }
};

// What the log records of one fault.
struct FaultRecord {
    uint32_t code = 0;
    uint32_t flags = 0;
    uintptr_t address = 0;      // the instruction that faulted
    uintptr_t framePointer = 0; // the faulting thread's frame pointer, 0 when none
};

// A text built in place, for the log's lines and the fatal-error message;
// what does not fit is cut off. The storage is the derived FixedText's.
class TextBuffer {
public:
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    TextBuffer& Add(const char* text);
    TextBuffer& Add(char c);
    // value in upper-case hexadecimal with at least minDigits digits.
    TextBuffer& Hex(uint64_t value, int minDigits);
    // value in decimal, right-aligned in width places.
    TextBuffer& Dec(uint32_t value, int width);

    const char* data() const { return m_text; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    void Clear() {
        m_size = 0;
        m_text[0] = '\0';
    }

protected:
    TextBuffer(char* storage, std::size_t capacity) : m_text(storage), m_capacity(capacity) {
        Clear();
    }
    ~TextBuffer() = default;

private:
    char* m_text;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

template <std::size_t Capacity> class FixedText : public TextBuffer {
public:
    FixedText() : TextBuffer(m_storage, Capacity) {}

private:
    char m_storage[Capacity + 1];
};

// One line of the log.
using LogLine = FixedText<256>;
// A full path of a file, with room for the longest path the system takes.
using PathText = FixedText<4096>;
// The fatal-error message with a full path in it, as stderr gets it.
using FatalMessageText = FixedText<4096 + 256>;
// The message box shows at most this many characters.
using FatalBoxText = FixedText<255>;

// Writes text to fd as a text-mode file: each line feed becomes CR LF.
// False when the file did not take every byte (a full disk).
bool WriteLogText(int fd, const TextBuffer& text);

// The fatal-error message: "Allvarligt fel %08X: %s\n Please send ", the
// log's path, " to " and the support address. When the path does not fit
// the message's capacity its beginning gives way to "...", so that the
// file's own name and the address stay. Without a log (logPath null) the
// message says that none could be written.
void FormatFatalMessage(TextBuffer& message, uint32_t code, const char* logPath);

// The frames' addresses a log names: the fault address and each frame's
// return address, for the module lines.
struct FrameAddresses {
    static constexpr std::size_t kCapacity = 101;
    uintptr_t values[kCapacity] = {};
    std::size_t count = 0;
    void Add(uintptr_t address) {
        if (count < kCapacity)
            values[count++] = address;
    }
};

struct ModuleRecord;

// Writes the whole log to fd: the six head lines, the stack trace, and the
// modules the fault address and the frames fall in. The walk reads memory
// only inside the given ranges. False when the file did not take it all.
bool WriteFaultLog(int fd, const FaultRecord& fault, std::span<const MemoryRange> readable,
                   std::span<const ModuleRecord> modules);

// The frame-pointer walk from framePointer (or, when it is 0, from the
// walker's own frame, with the "Fault Occured Here" marker), at most 100
// frames. It reads only inside the readable ranges and stops at a frame
// pointer that does not grow, leaves the ranges or is misaligned. Each
// frame's return address goes into frames when given. False when the file
// did not take it all.
bool WriteStackTrace(int fd, uintptr_t faultAddress, uintptr_t framePointer,
                     std::span<const MemoryRange> readable, FrameAddresses* frames = nullptr);

// The calling thread's stack as the system reports it; an empty range
// when it cannot be found. Not for use inside a signal handler. Only the
// part above the stack pointer is sure to be mapped: below it the range
// may hold unmapped or unreadable pages (it reaches the next mapping when
// the stack's size is unlimited).
MemoryRange CurrentThreadStack();

// The part of a thread's stack that the walk may read at a fault: from the
// faulting stack pointer up. A stack pointer just below the stack (an
// overflow into the guard area) leaves the whole stack, which the overflow
// has mapped; one elsewhere means the thread runs on another stack, and
// nothing of this one is read.
MemoryRange WalkableStack(const MemoryRange& stack, uintptr_t stackPointer);
