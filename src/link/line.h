#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

// When a wait on a line gives up.
using LineClock = std::chrono::steady_clock;
using Deadline = LineClock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// How long a write or a drain may take. A line that has taken no byte for
// `stall` has stopped. A line that takes bytes, but slower than
// `slowestRate` bytes a second, is given up too: the call may take the
// stall limit plus the time its bytes take at that rate, so that a peer
// reading a byte now and then cannot hold it for ever (0: any rate goes
// on). `until` ends the call however well the bytes move.
struct WriteLimit {
    std::chrono::milliseconds stall;
    Deadline until = kNoDeadline;
    unsigned slowestRate = 0;
};

// A byte line to the adapter or to a peer that prints: a serial port, a
// TCP connection made or accepted. Every call that may wait says how long;
// failures raise CSerialException with the system's error code, or with a
// text of the line's own (a line that took no byte).
class Line {
public:
    virtual ~Line() = default;

    // The descriptor that becomes readable when bytes arrive or the line
    // ends, to watch with poll() or a QSocketNotifier.
    virtual int Descriptor() const = 0;

    // Reads what has arrived, at most into.size() bytes, without waiting.
    // Raises when the far end is gone and nothing is left to read.
    virtual std::size_t ReadAvailable(std::span<uint8_t> into) = 0;
    // Waits until `until` for the first bytes, then reads on until `into` is
    // full, the line has been quiet for `gap` or `until` has come; a gap of 0
    // returns with what has arrived. Returns 0 when nothing came in time.
    //
    // Both reads return the bytes they have read before the line failed
    // (a reset connection, a hang-up); the next read raises.
    virtual std::size_t ReadArriving(std::span<uint8_t> into, Deadline until,
                                     std::chrono::milliseconds gap) = 0;
    // Writes all the bytes within the limit.
    virtual void Write(std::span<const uint8_t> bytes, const WriteLimit& limit) = 0;
    // Waits, within the limit, until every byte written has left.
    virtual void Drain(const WriteLimit& limit) = 0;

    // Every later wait on the line also ends, as a failure, once `fd`
    // becomes readable (the read end of a stop signal's pipe, which is
    // left unread for its owner to see); -1 for none.
    virtual void WatchStop(int fd) = 0;
};
