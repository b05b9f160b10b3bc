#include "link/fd_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "link/serial_exception.h"

namespace {

// How often a drain looks at the output queue: at 19200 baud about 40
// bytes leave in that time.
constexpr std::chrono::milliseconds kDrainSlice{20};

constexpr short kEnded = POLLHUP | POLLERR | POLLNVAL;

// Milliseconds from now until `until`, rounded up, for poll(): -1 without
// a deadline, 0 once it has passed.
int MsUntil(Deadline until) {
    if (until == kNoDeadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - LineClock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// `from` plus `span`, kept short of kNoDeadline.
Deadline After(Deadline from, std::chrono::milliseconds span) {
    return span >= std::chrono::duration_cast<std::chrono::milliseconds>(kNoDeadline - from)
               ? kNoDeadline
               : from + span;
}

// How long count bytes may take under the limit's slowest rate, stall
// limit included; nullopt when any rate goes on.
std::optional<std::chrono::milliseconds> TotalTime(const WriteLimit& limit, std::size_t count) {
    if (limit.slowestRate == 0)
        return std::nullopt;
    const auto ms = static_cast<long long>(count) * 1000 / limit.slowestRate;
    return limit.stall + std::chrono::milliseconds(ms);
}

// "5 s", or "300 ms" for a limit that is not whole seconds.
std::string DurationText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

FdLine::~FdLine() {
    ::close(m_fd);
}

std::size_t FdLine::ReadAvailable(std::span<uint8_t> into) {
    return Read(into, false, kNoDeadline, {});
}

std::size_t FdLine::ReadArriving(std::span<uint8_t> into, Deadline until,
                                 std::chrono::milliseconds gap) {
    return Read(into, true, until, gap);
}

std::size_t FdLine::Read(std::span<uint8_t> into, bool wait, Deadline until,
                         std::chrono::milliseconds gap) {
    if (m_readError != 0)
        ThrowSerialException(static_cast<uint32_t>(m_readError));
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t n = ::read(m_fd, into.data() + got, into.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            // A connection reset after some bytes came: they are returned,
            // and the next read says what happened.
            if (got > 0) {
                m_readError = errno;
                break;
            }
            ThrowSerialException();
        }
        // In raw mode without VMIN a read gives 0 both when nothing has
        // arrived and when the line has hung up; only poll tells them apart.
        // Bytes already read are returned first; the next read raises.
        if (HungUp()) {
            if (got > 0)
                break;
            ThrowSerialException(EIO);
        }
        if (!wait || (got > 0 && gap.count() == 0))
            break;
        const Deadline end = got > 0 ? std::min(until, After(LineClock::now(), gap)) : until;
        const short ready = WaitFor(POLLIN, end);
        if (ready == 0)
            break;
        if ((ready & kEnded) && !(ready & POLLIN))
            ThrowSerialException(EIO);
    }
    return got;
}

ssize_t FdLine::Send(const uint8_t* bytes, std::size_t count) {
    return ::write(m_fd, bytes, count);
}

void FdLine::Write(std::span<const uint8_t> bytes, const WriteLimit& limit) {
    const uint8_t* p = bytes.data();
    std::size_t count = bytes.size();
    const Deadline start = LineClock::now();
    Deadline stalled = After(start, limit.stall);
    const std::optional<std::chrono::milliseconds> total = TotalTime(limit, count);
    const Deadline slow = total ? After(start, *total) : kNoDeadline;
    while (count > 0) {
        const ssize_t n = Send(p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<std::size_t>(n);
            stalled = After(LineClock::now(), limit.stall);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            ThrowSerialException();
        // The line's buffer is full: wait for room, but not past either
        // limit.
        const Deadline now = LineClock::now();
        if (now >= limit.until)
            ThrowSerialException(ETIMEDOUT);
        if (now >= stalled)
            ThrowStalled(limit.stall);
        if (now >= slow)
            ThrowTooSlow(*total);
        const short ready = WaitFor(POLLOUT, std::min({limit.until, stalled, slow}));
        if (ready & kEnded)
            ThrowSerialException(EIO);
        // Room reported usually means the next write takes bytes; a line
        // that reports room and still takes none must not spin.
        if (ready & POLLOUT)
            ::poll(nullptr, 0, 1);
    }
}

void FdLine::Drain(const WriteLimit& limit) {
    // Not tcdrain, which waits for ever on an adapter that stopped taking
    // bytes: the output queue is watched instead, and every byte that
    // leaves it counts as progress.
    const Deadline start = LineClock::now();
    Deadline stalled = After(start, limit.stall);
    int unsent = UnsentBytes();
    const std::optional<std::chrono::milliseconds> total =
        TotalTime(limit, static_cast<std::size_t>(std::max(unsent, 0)));
    const Deadline slow = total ? After(start, *total) : kNoDeadline;
    while (unsent > 0) {
        const Deadline now = LineClock::now();
        if (now >= limit.until)
            ThrowSerialException(ETIMEDOUT);
        if (now >= stalled)
            ThrowStalled(limit.stall);
        if (now >= slow)
            ThrowTooSlow(*total);
        // Only the stop is waited for: the queue is looked at again after
        // the slice.
        WaitFor(0, std::min({limit.until, stalled, slow, now + kDrainSlice}));
        const int left = UnsentBytes();
        if (left < unsent)
            stalled = After(LineClock::now(), limit.stall);
        unsent = left;
    }
}

short FdLine::WaitFor(short events, Deadline until) const {
    pollfd fds[2] = {{events != 0 ? m_fd : -1, events, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        const int rc = ::poll(fds, m_stopFd >= 0 ? 2 : 1, MsUntil(until));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            ThrowSerialException();
        if (fds[1].revents != 0)
            throw CSerialException(ECANCELED, "the program was asked to stop");
        return rc == 0 ? short{0} : fds[0].revents;
    }
}

// The other end of the line is gone (adapter unplugged, pty master closed,
// a LAN adapter's connection closed).
bool FdLine::HungUp() const {
    pollfd pfd{m_fd, POLLIN | POLLRDHUP, 0};
    while (::poll(&pfd, 1, 0) < 0)
        if (errno != EINTR)
            ThrowSerialException();
    return pfd.revents & (POLLRDHUP | kEnded);
}

// The bytes in the output queue that have not gone out yet.
int FdLine::UnsentBytes() const {
    int unsent = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &unsent) != 0)
        ThrowSerialException();
    return unsent;
}

void FdLine::ThrowStalled(std::chrono::milliseconds limit) {
    m_outputStuck = true;
    throw CSerialException(ETIMEDOUT, "The adapter took no byte for " + DurationText(limit) + ".");
}

void FdLine::ThrowTooSlow(std::chrono::milliseconds total) {
    m_outputStuck = true;
    throw CSerialException(ETIMEDOUT, "The adapter took the bytes too slowly: they were not all "
                                      "out within " +
                                          DurationText(total) + ".");
}
