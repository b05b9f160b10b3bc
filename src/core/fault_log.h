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

// A text built in place, for the log's lines and the fatal-error message.
class FixedText {
public:
    static constexpr std::size_t kCapacity = 256;

    FixedText& Add(const char* text);
    FixedText& Add(char c);
    // value in upper-case hexadecimal with at least minDigits digits.
    FixedText& Hex(uint64_t value, int minDigits);
    // value in decimal, right-aligned in width places.
    FixedText& Dec(uint32_t value, int width);

    const char* data() const { return m_text; }
    std::size_t size() const { return m_size; }
    void Clear() { m_size = 0; }

private:
    char m_text[kCapacity + 1] = {};
    std::size_t m_size = 0;
};

// Writes text to fd as a text-mode file: each line feed becomes CR LF.
void WriteLogText(int fd, const FixedText& text);

// The fatal-error message: "Allvarligt fel %08X: %s\n Please send
// win32fault.log to " and the support address.
void FormatFatalMessage(FixedText& message, uint32_t code);

// Writes the whole log to fd: the six head lines and the stack trace.
// The walk reads memory only inside the given ranges.
void WriteFaultLog(int fd, const FaultRecord& fault, std::span<const MemoryRange> readable);

// The frame-pointer walk from framePointer (or, when it is 0, from the
// walker's own frame, with the "Fault Occured Here" marker), at most 100
// frames. It reads only inside the readable ranges and stops at a frame
// pointer that does not grow, leaves the ranges or is misaligned.
void WriteStackTrace(int fd, uintptr_t faultAddress, uintptr_t framePointer,
                     std::span<const MemoryRange> readable);

// The calling thread's stack as the system reports it; an empty range
// when it cannot be found. Not for use inside a signal handler.
MemoryRange CurrentThreadStack();
