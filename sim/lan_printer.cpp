/*
 * Prints to a network printer over a fresh TCP connection for each job, in one loop driven by
 * poll. Run decides when a print is due, from the start option, the signal pipe or the timer;
 * Print then connects, sends the job and closes. Socket waits go through Wait, which also watches
 * the signal pipe, so a signal that comes in mid-job updates the stop flag and the print count
 * that Run reads. A JobFailed thrown anywhere in a job ends that print and leaves the loop
 * running.
 */
#include "lan_printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "base/signal_pipe.h"
#include "host_port.h"
#include "print_job.h"

namespace {

constexpr int kConnectLimitMs = 5000;
constexpr int kIoLimitMs = 10000;
constexpr const char* kHost = "zorvik-sim";

// A failed job: why, for the message on stderr.
struct JobFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A socket closed when it goes out of scope.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// The options are kept by reference, so the caller's object must outlive the client.
LanPrinterClient::LanPrinterClient(const SimOptions& options)
    : m_options(options), m_name(options.lanPrinter + " " + options.lanPrinterAddress) {
    HostAndPort(options.lanPrinterAddress, "--lan-printer"); // a bad address fails at once
}

int LanPrinterClient::Run(int signalFd) {
    m_signalFd = signalFd;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_options.printEvery));
    std::optional<Clock::time_point> next;
    if (m_options.printEvery > 0)
        next = Clock::now() + period;
    if (m_options.printOnConnect)
        ++m_printsAsked;
    while (!m_stop) {
        // Each request is taken off the count before its print starts, so a SIGUSR1 that arrives
        // during the print adds another one. A stop drops the requests still waiting.
        while (m_printsAsked > 0 && !m_stop) {
            --m_printsAsked;
            Print(++m_printCount);
        }
        // A late timer does not build up a backlog. With a period of 1 s, a print due at 10 s but
        // noticed at 13.5 s moves the next one to max(11, 13.5) = 13.5 s, so one print follows at
        // once instead of three.
        if (next && Clock::now() >= *next) {
            *next = std::max(*next + period, Clock::now());
            Print(++m_printCount);
            continue;
        }
        // Without a timer, -1 makes poll sleep until a signal comes. With one, the remaining time
        // is rounded up, so 0.4 ms becomes 1 ms and the loop does not spin on zero timeouts just
        // before the print is due.
        int timeout = -1;
        if (next)
            timeout = static_cast<int>(std::max<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count(), 0));
        pollfd pfd{m_signalFd, POLLIN, 0};
        if (::poll(&pfd, 1, timeout) > 0)
            TakeSignals();
    }
    return 0;
}

void LanPrinterClient::TakeSignals() {
    while (const int number = TakeSignal(m_signalFd)) {
        if (number == SIGUSR1)
            ++m_printsAsked;
        else
            m_stop = true;
    }
}

bool LanPrinterClient::Wait(int fd, short events, int timeoutMs) {
    // The deadline is fixed once, so signals that interrupt the wait do not lengthen it. A
    // negative fd leaves just the signal pipe in the poll, which turns the call into a pause that
    // a stop can cut short.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {fd, events, 0}};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        const int rc =
            ::poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (rc < 0 && errno == EINTR)
            continue;
        // Signals are looked at before the socket, so a stop wins even when the socket is ready
        // too.
        if (fds[0].revents & POLLIN) {
            TakeSignals();
            if (m_stop)
                return false;
        }
        // Any event counts as ready, errors and hang-ups included; the caller's next socket call
        // then reports what happened.
        if (fd >= 0 && fds[1].revents != 0)
            return true;
        if (rc == 0 || Clock::now() >= until)
            return false;
    }
}

int LanPrinterClient::Connect() {
    const auto [host, port] = HostAndPort(m_options.lanPrinterAddress, "--lan-printer");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0)
        throw JobFailed(::gai_strerror(rc));
    // Reported as the reason when no address yields a socket to try.
    int error = ECONNREFUSED;
    int connected = -1;
    for (const addrinfo* at = list; at && connected < 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0)
            continue;
        // The socket is non-blocking, so connect usually returns EINPROGRESS. Becoming writable
        // means just that the attempt has finished; SO_ERROR tells whether it succeeded.
        if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && Wait(fd, POLLOUT, kConnectLimitMs))) {
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                connected = fd;
                break;
            }
        } else {
            error = errno == EINPROGRESS ? ETIMEDOUT : errno;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    if (connected < 0)
        throw JobFailed(std::string("cannot connect: ") + std::strerror(error));
    return connected;
}

void LanPrinterClient::Print(int number) {
    try {
        // The Socket closes the connection on success and on a throw alike. For a raw print that
        // close is what marks the end of the data.
        const Socket socket(Connect());
        SendJob(socket.get(), number);
        if (m_options.verbose)
            std::fprintf(stderr, "zorvik-sim: print %d sent to %s\n", number, m_name.c_str());
    } catch (const JobFailed& failed) {
        std::fprintf(stderr, "zorvik-sim: print %d to %s: %s\n", number, m_name.c_str(),
                     failed.what());
    }
}

void LanPrinterClient::Send(int fd, std::span<const uint8_t> bytes, bool paced) {
    // Job framing is sent unpaced, so trickling and the byte limit apply to the print's own bytes.
    // With a limit of 10 and chunks of 4, the sends are at most 4, 4 and 2 bytes, and the next
    // round throws if bytes remain.
    const std::size_t chunk = paced && m_options.trickle > 0 ? m_options.trickle : bytes.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t take = std::min(chunk, bytes.size() - done);
        if (paced && m_options.vanishAfter) {
            if (m_printSent >= *m_options.vanishAfter)
                throw JobFailed("cut off after " + std::to_string(m_printSent) + " bytes");
            take = std::min(take, *m_options.vanishAfter - m_printSent);
        }
        if (!Wait(fd, POLLOUT, kIoLimitMs))
            throw JobFailed(m_stop ? "stopped" : "the printer takes no bytes");
        // MSG_NOSIGNAL turns a connection closed by the printer into an EPIPE error here. A send
        // may take fewer bytes than offered, so progress follows n.
        const ssize_t n = ::send(fd, bytes.data() + done, take, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            throw JobFailed(std::string("send: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
        if (paced)
            m_printSent += static_cast<std::size_t>(n);
        if (paced && m_options.trickle > 0 && done < bytes.size() && m_options.trickleMs > 0) {
            Wait(-1, 0, m_options.trickleMs);
            if (m_stop)
                throw JobFailed("stopped");
        }
    }
}

void LanPrinterClient::ExpectAck(int fd, const char* what) {
    if (!Wait(fd, POLLIN, kIoLimitMs))
        throw JobFailed(std::string("no answer to the ") + what);
    // Zero is the LPD acknowledgement. A connection closed by the printer gives n = 0 and counts
    // as a refusal.
    uint8_t ack = 1;
    const ssize_t n = ::recv(fd, &ack, 1, 0);
    if (n != 1 || ack != 0)
        throw JobFailed(std::string("the printer refused the ") + what);
}

void LanPrinterClient::SendJob(int fd, int number) {
    const std::vector<uint8_t> print = PrintOf(m_options, number);
    m_printSent = 0;
    if (m_options.lanPrinter == "raw") {
        Send(fd, print, true);
        return;
    }
    // The job number keeps three digits: print 1 gives 101, print 899 gives 999 and print 900
    // wraps to 100. Control and data file names share this id.
    const std::string id = std::to_string(100 + number % 900) + kHost;
    const std::string control = std::string("H") + kHost + "\nPsim\nJScreen " +
                                std::to_string(number) + "\nldfA" + id + "\nUdfA" + id + "\n";
    Send(fd, "\x02lp\n");
    ExpectAck(fd, "job");
    Send(fd, "\x02" + std::to_string(control.size()) + " cfA" + id + "\n");
    ExpectAck(fd, "control file");
    // The zero byte ends the file and is not part of the size announced before it.
    Send(fd, control + '\0');
    ExpectAck(fd, "control file's bytes");
    Send(fd, "\x03" + std::to_string(print.size()) + " dfA" + id + "\n");
    ExpectAck(fd, "data file");
    Send(fd, print, true);
    Send(fd, std::string(1, '\0'));
    ExpectAck(fd, "data file's bytes");
}
