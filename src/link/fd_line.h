#pragma once

#include <sys/types.h>

#include "link/line.h"

// A line over a non-blocking descriptor, which it owns and closes: the
// reads, writes, drain and waits that a serial port and a TCP connection
// share. Every wait is a poll() on the descriptor (and the stop
// descriptor, when one is watched).
class FdLine : public Line {
public:
    ~FdLine() override;
    FdLine(const FdLine&) = delete;
    FdLine& operator=(const FdLine&) = delete;

    int Descriptor() const override { return m_fd; }
    std::size_t ReadAvailable(std::span<uint8_t> into) override;
    std::size_t ReadArriving(std::span<uint8_t> into, Deadline until,
                             std::chrono::milliseconds gap) override;
    void Write(std::span<const uint8_t> bytes, const WriteLimit& limit) override;
    void Drain(const WriteLimit& limit) override;
    void WatchStop(int fd) override { m_stopFd = fd; }

protected:
    explicit FdLine(int fd) : m_fd(fd) {}

    // Hands bytes to the line once, as write() does.
    virtual ssize_t Send(const uint8_t* bytes, std::size_t count);
    // A write or a drain gave up on a line that took no byte: what is left
    // in its output queue will not go out.
    bool OutputStuck() const { return m_outputStuck; }

private:
    // Reads into `into`; waits for bytes only with `wait`.
    std::size_t Read(std::span<uint8_t> into, bool wait, Deadline until,
                     std::chrono::milliseconds gap);
    // Waits until the line is ready for `events` or `until` has come;
    // returns the revents, 0 when the time is up. Raises on a stop.
    short WaitFor(short events, Deadline until) const;
    bool HungUp() const;
    int UnsentBytes() const;
    [[noreturn]] void ThrowStalled(std::chrono::milliseconds limit);
    [[noreturn]] void ThrowTooSlow(std::chrono::milliseconds total);

    int m_fd;
    int m_stopFd = -1;
    // The failure a read met after it had read bytes, raised by the next.
    int m_readError = 0;
    bool m_outputStuck = false;
};
