#include "link/serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "link/lan_connect.h"
#include "link/port_advice.h"

namespace {

constexpr speed_t kBaud = B19200;

// Waits until fd is ready for events; returns the revents, 0 on time-out.
// timeoutMs < 0 waits without limit.
short WaitFor(int fd, short events, int timeoutMs) {
    pollfd pfd{fd, events, 0};
    for (;;) {
        const int rc = ::poll(&pfd, 1, timeoutMs);
        if (rc >= 0)
            return rc == 0 ? 0 : pfd.revents;
        if (errno != EINTR)
            ThrowSerialException();
    }
}

// The other end of the line is gone (adapter unplugged, pty master closed,
// a LAN adapter's connection closed).
bool HungUp(int fd) {
    return WaitFor(fd, POLLIN | POLLRDHUP, 0) & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL);
}

// Raw 8N1 at 19200 without flow control; modem control lines untouched.
void ApplyLineSettings(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        ThrowSerialException();
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, kBaud) != 0 || ::cfsetospeed(&tio, kBaud) != 0)
        ThrowSerialException();
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        ThrowSerialException();
}

int ClampMs(uint64_t ms) {
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

// The total time-out of one read or write; a limit of 0 means none.
class OperationDeadline {
public:
    explicit OperationDeadline(uint64_t limitMs)
        : m_limited(limitMs > 0),
          m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs)) {}

    // Milliseconds left, for poll(): -1 without a limit, 0 once it passed.
    int RemainingMs() const {
        if (!m_limited)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              m_end - std::chrono::steady_clock::now())
                              .count();
        return left <= 0 ? 0 : ClampMs(static_cast<uint64_t>(left));
    }

private:
    bool m_limited;
    std::chrono::steady_clock::time_point m_end;
};

// The progress deadline of a write or a flush: it passes once the line has
// taken no byte for the stall limit, and moves on with every byte taken.
class StallWatch {
public:
    explicit StallWatch(std::chrono::milliseconds limit) : m_limit(limit) { Progress(); }

    void Progress() { m_end = std::chrono::steady_clock::now() + m_limit; }

    // Milliseconds left before the line counts as stuck, rounded up; 0 once
    // it does.
    int RemainingMs() const {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(m_end - std::chrono::steady_clock::now())
                .count();
        return left <= 0 ? 0 : ClampMs(static_cast<uint64_t>(left));
    }

private:
    std::chrono::milliseconds m_limit;
    std::chrono::steady_clock::time_point m_end;
};

// The nearer of two poll() waits, where -1 means no limit.
int NearerWait(int a, int b) {
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return a < b ? a : b;
}

// How often a flush looks at the output queue: at 19200 baud about 40
// bytes leave in that time.
constexpr int kFlushSliceMs = 20;

// "5 s", or "300 ms" for a limit that is not whole seconds.
std::string DurationText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The bytes in the driver's output queue that have not gone out yet.
int UnsentBytes(int fd) {
    int unsent = 0;
    if (::ioctl(fd, TIOCOUTQ, &unsent) != 0)
        ThrowSerialException();
    return unsent;
}

// The system's text for an error code, or empty when it has none.
std::string SystemText(uint32_t error) {
    char buffer[512];
    // GNU strerror_r returns the text, which is "Unknown error N" for a code
    // the system has no text for.
    const char* message = ::strerror_r(static_cast<int>(error), buffer, sizeof buffer);
    if (!message || std::strncmp(message, "Unknown error", 13) == 0)
        return {};
    return std::string(message, ::strnlen(message, 511));
}

// Runs one operation of the port; a failure leaves with what was being done
// and the port's name (an empty name is shown as such, not left blank).
template <class Op> auto Doing(const char* doing, const std::string& port, Op op) {
    try {
        return op();
    } catch (CSerialException& error) {
        if (error.m_strDoing.empty()) {
            error.m_strDoing = doing;
            error.m_strPort = port.empty() ? "the serial port (no name set)" : port;
        }
        throw;
    }
}

} // namespace

bool CSerialException::GetErrorMessage(std::string& text) const {
    text = m_strText.empty() ? SystemText(m_dwError) : m_strText;
    if (m_strDoing.empty())
        return !text.empty();
    if (text.empty())
        text = "error " + std::to_string(m_dwError);
    text = "Cannot " + m_strDoing + " " + m_strPort + ": " + text;
    if (!m_strAdvice.empty())
        text += ". " + m_strAdvice;
    return true;
}

void ThrowSerialException(uint32_t error) {
    if (error == 0)
        error = static_cast<uint32_t>(errno);
    throw CSerialException(error);
}

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::Open(const std::string& name) {
    Close();
    m_strName = name;
    m_strShownName = name;
    if (const std::optional<LanAddress> lan = ParseLanAddress(name)) {
        m_strShownName = lan->Text();
        Doing("connect to", m_strShownName,
              [&] { m_hComm = ConnectLan(*lan, kLanConnectLimit, m_waitHook); });
        m_bLan = true;
        m_Timeouts = kPollTimeouts;
        m_bOutputStuck = false;
        return;
    }
    OpenSerial(name);
}

void CSerialPort::OpenSerial(const std::string& name) {
    Doing("open", name, [&] {
        try {
            OpenExclusive(name);
        } catch (CSerialException& error) {
            // Looked at after the failed opening is undone, so a busy port's
            // holders are the others.
            error.m_strAdvice = OpenFailureAdvice(static_cast<int>(error.m_dwError), name);
            throw;
        }
    });
    Doing("set 19200 baud 8N1 on", name, [&] { ApplyLineSettings(m_hComm); });
}

void CSerialPort::Write(const void* data, std::size_t count) {
    Doing("write to", m_strShownName, [&] { WriteBytes(data, count); });
}

std::size_t CSerialPort::Read(void* buffer, std::size_t capacity) {
    return Doing("read from", m_strShownName, [&] { return ReadBytes(buffer, capacity); });
}

void CSerialPort::Flush() {
    Doing("finish writing to", m_strShownName, [&] { DrainOutput(); });
}

void CSerialPort::SetTimeouts(const CommTimeouts& timeouts) {
    Doing("set the time-outs of", m_strShownName, [&] { StoreTimeouts(timeouts); });
}

CommStatus CSerialPort::ClearError() {
    return Doing("read from", m_strShownName, [&] { return ReadStatus(); });
}

void CSerialPort::OpenExclusive(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowSerialException();
    // No sharing: TIOCEXCL keeps other openers out (except privileged
    // ones), the lock keeps out every other opener that asks for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        ThrowSerialException(static_cast<uint32_t>(err));
    }
    m_hComm = fd;
    m_Timeouts = kPollTimeouts;
    m_bOutputStuck = false;
    ::ioctl(fd, TIOCEXCL);
}

void CSerialPort::Close() noexcept {
    if (m_hComm < 0)
        return;
    // Closing a tty waits (up to 30 s by the driver's default) for the
    // output queue to drain; a queue the line stopped taking never does.
    if (m_bOutputStuck && !m_bLan)
        ::tcflush(m_hComm, TCOFLUSH);
    m_bOutputStuck = false;
    if (!m_bLan)
        ::ioctl(m_hComm, TIOCNXCL);
    ::close(m_hComm);
    m_hComm = -1;
    m_bLan = false;
}

void CSerialPort::WriteBytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    const OperationDeadline deadline(uint64_t{m_Timeouts.WriteTotalTimeoutMultiplier} * count +
                                     m_Timeouts.WriteTotalTimeoutConstant);
    StallWatch stall(m_stallLimit);
    while (count > 0) {
        // A socket whose peer has gone must fail the write, not raise
        // SIGPIPE.
        const ssize_t n =
            m_bLan ? ::send(m_hComm, p, count, MSG_NOSIGNAL) : ::write(m_hComm, p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<std::size_t>(n);
            stall.Progress();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            ThrowSerialException();
        // The line's buffer is full: wait for room, but not past either
        // deadline.
        const int total = deadline.RemainingMs();
        if (total == 0)
            ThrowSerialException(ETIMEDOUT);
        const int stalled = stall.RemainingMs();
        if (stalled == 0)
            ThrowStalled();
        const short ready = WaitFor(m_hComm, POLLOUT, NearerWait(total, stalled));
        if (ready & (POLLHUP | POLLERR | POLLNVAL))
            ThrowSerialException(EIO);
        // Room reported usually means the next write takes bytes; a line
        // that reports room and still takes none must not spin.
        if (ready & POLLOUT)
            ::poll(nullptr, 0, 1);
    }
}

std::size_t CSerialPort::ReadBytes(void* buffer, std::size_t capacity) {
    auto* out = static_cast<uint8_t*>(buffer);
    const bool immediate = m_Timeouts.ReadIntervalTimeout == CommTimeouts::kMaxDword &&
                           m_Timeouts.ReadTotalTimeoutMultiplier == 0 &&
                           m_Timeouts.ReadTotalTimeoutConstant == 0;
    const OperationDeadline deadline(uint64_t{m_Timeouts.ReadTotalTimeoutMultiplier} * capacity +
                                     m_Timeouts.ReadTotalTimeoutConstant);
    std::size_t got = 0;
    while (got < capacity) {
        const ssize_t n = ::read(m_hComm, out + got, capacity - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            ThrowSerialException();
        // In raw mode without VMIN a read gives 0 both when nothing has
        // arrived and when the line has hung up; only poll tells them apart.
        // Bytes already read are returned first; the next read raises.
        if (n == 0 && HungUp(m_hComm)) {
            if (got > 0)
                break;
            ThrowSerialException(EIO);
        }
        if (immediate || (got > 0 && m_Timeouts.ReadIntervalTimeout != 0))
            break;
        const int wait = deadline.RemainingMs();
        if (wait == 0)
            break;
        const short ready = WaitFor(m_hComm, POLLIN, wait);
        if (ready == 0)
            break;
        if ((ready & (POLLHUP | POLLERR | POLLNVAL)) && !(ready & POLLIN))
            ThrowSerialException(EIO);
    }
    return got;
}

void CSerialPort::DrainOutput() {
    if (m_hComm < 0)
        ThrowSerialException(EBADF);
    // Not tcdrain, which waits for ever on an adapter that stopped taking
    // bytes: the output queue is watched instead, and every byte that
    // leaves it counts as progress.
    StallWatch stall(m_stallLimit);
    int unsent = UnsentBytes(m_hComm);
    while (unsent > 0) {
        const int wait = stall.RemainingMs();
        if (wait == 0)
            ThrowStalled();
        ::poll(nullptr, 0, NearerWait(wait, kFlushSliceMs));
        const int now = UnsentBytes(m_hComm);
        if (now < unsent)
            stall.Progress();
        unsent = now;
    }
}

void CSerialPort::ThrowStalled() {
    m_bOutputStuck = true;
    throw CSerialException(ETIMEDOUT,
                           "The adapter took no byte for " + DurationText(m_stallLimit) + ".");
}

void CSerialPort::StoreTimeouts(const CommTimeouts& timeouts) {
    if (m_hComm < 0)
        ThrowSerialException(EBADF);
    m_Timeouts = timeouts;
}

CommStatus CSerialPort::ReadStatus() {
    if (m_hComm < 0)
        ThrowSerialException(EBADF);
    CommStatus status;
    int waiting = 0;
    if (::ioctl(m_hComm, FIONREAD, &waiting) != 0)
        ThrowSerialException();
    int unsent = 0;
    if (::ioctl(m_hComm, TIOCOUTQ, &unsent) == 0)
        status.cbOutQue = static_cast<uint32_t>(unsent);
    status.cbInQue = static_cast<uint32_t>(waiting);
    // A vanished adapter (or the pty's other end closed) shows as a hang-up.
    if (waiting == 0 && HungUp(m_hComm))
        ThrowSerialException(EIO);
    return status;
}
