#include <cstring>

#include "crash/fault_log.h"

namespace {

constexpr std::size_t kWord = sizeof(uintptr_t);
// The frame's bytes shown start two words above its frame pointer (after
// the saved frame pointer and the return address).
constexpr std::size_t kShownOffset = 2 * kWord;
constexpr std::size_t kMaxShownBytes = 20;
constexpr uint32_t kMaxFrames = 100;

const MemoryRange* RangeHolding(std::span<const MemoryRange> readable, uintptr_t address,
                                std::size_t size) {
    for (const MemoryRange& range : readable)
        if (range.Contains(address, size))
            return &range;
    return nullptr;
}

// Reads the stack by address, redzones included: the walk checks the range itself.
__attribute__((no_sanitize("address"))) uintptr_t ReadWord(uintptr_t address) {
    uintptr_t word;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the walk reads the stack by address
    std::memcpy(&word, reinterpret_cast<const void*>(address), sizeof word);
    return word;
}

// "         with " and the frame's bytes up to the next frame, the end of
// the readable range or 20 bytes, whichever comes first.
// Shows a frame's raw bytes, redzones included, within the checked range.
__attribute__((no_sanitize("address"))) bool
WriteFrameBytes(int fd, uintptr_t frame, uintptr_t next, const MemoryRange& range) {
    LogLine line;
    line.Add("         with ");
    const uintptr_t first = frame + kShownOffset;
    std::size_t count = 0;
    if (next > first)
        count = next - first < kMaxShownBytes ? next - first : kMaxShownBytes;
    if (first >= range.high)
        count = 0;
    else if (count > range.high - first)
        count = range.high - first;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the frame is a checked address
    const auto* bytes = reinterpret_cast<const unsigned char*>(first);
    for (std::size_t i = 0; i < count; ++i)
        line.Hex(bytes[i], 2).Add(' ');
    line.Add("\n\n");
    return WriteLogText(fd, line);
}

} // namespace

__attribute__((noinline)) bool WriteStackTrace(int fd, uintptr_t faultAddress,
                                               uintptr_t framePointer,
                                               std::span<const MemoryRange> readable,
                                               FrameAddresses* frames) {
    const bool ownFrame = framePointer == 0;
    LogLine line;
    bool written = true;
    if (ownFrame) {
        framePointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    } else {
        line.Add("\n  Fault Occured At $ADDRESS:").Hex(faultAddress, 8).Add('\n');
        written = WriteLogText(fd, line);
    }
    uintptr_t frame = framePointer;
    for (uint32_t n = 0; frame != 0 && n < kMaxFrames; ++n) {
        const MemoryRange* range =
            frame % kWord == 0 ? RangeHolding(readable, frame, kShownOffset) : nullptr;
        if (!range)
            return written; // the chain has left the stack: nothing more can be read safely
        const uintptr_t next = ReadWord(frame);
        const uintptr_t returnAddress = ReadWord(frame + kWord);
        written = WriteFrameBytes(fd, frame, next, *range) && written;
        line.Clear();
        if (n == 1 && ownFrame)
            line.Add("****************************************************\n"
                     "         Fault Occured Here:\n");
        line.Add("*** ").Dec(n, 2).Add(" called from $ADDRESS:").Hex(returnAddress, 8).Add('\n');
        written = WriteLogText(fd, line) && written;
        if (frames && returnAddress != 0)
            frames->Add(returnAddress);
        if (returnAddress == 0 || next <= frame)
            return written; // the end of the chain, or a chain that does not grow
        frame = next;
    }
    return written;
}
