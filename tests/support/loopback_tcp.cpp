/*
 * Gives tests real TCP connections over the loopback interface. The listener accepts and
 * ConnectTcp dials; both return a TcpSocket that owns its descriptor, or null on failure.
 * Accepting, connecting and reading wait in poll against a deadline, so a silent peer ends the
 * wait rather than hanging the test. Send has no such limit and blocks while the connection's
 * buffers are full.
 */
#include "support/loopback_tcp.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

namespace {

bool WaitFor(int fd, short events, QDeadlineTimer deadline) {
    pollfd pfd{fd, events, 0};
    for (;;) {
        // Recomputed after an interrupting signal, so retries don't lengthen the wait; the clamp
        // matters because poll takes a negative timeout as endless.
        const int rc = ::poll(&pfd, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0;
    }
}

} // namespace

TcpSocket::~TcpSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TcpSocket::Send(const QByteArray& bytes) const {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n =
            ::send(m_fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray TcpSocket::Read(qsizetype want, int waitMs) const {
    QByteArray got;
    const QDeadlineTimer deadline(waitMs);
    while (want < 0 || got.size() < want) {
        // The deadline covers the whole read, not each chunk. A chunk is kept whole, so want 10
        // with 25 bytes waiting returns 25.
        if (!WaitFor(m_fd, POLLIN, deadline))
            break;
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

bool TcpSocket::PeerClosed(int waitMs) const {
    const QDeadlineTimer deadline(waitMs);
    while (WaitFor(m_fd, POLLIN, deadline)) {
        char buffer[4096];
        // Pending data is thrown away to reach the end of the stream; a reset counts as closed
        // too.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return !(n < 0 && errno == EINTR);
    }
    return false;
}

void TcpSocket::Reset() {
    // Lingering for zero seconds makes close drop unsent data and send RST.
    const linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(m_fd);
    m_fd = -1;
}

TcpListener::TcpListener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one, which getsockname then reports.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_fd = fd;
    m_port = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
    Close();
}

void TcpListener::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString TcpListener::Address() const {
    return "127.0.0.1:" + QString::number(m_port);
}

std::unique_ptr<TcpSocket> TcpListener::Accept(int waitMs) const {
    if (m_fd < 0 || !WaitFor(m_fd, POLLIN, QDeadlineTimer(waitMs)))
        return nullptr;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? nullptr : std::make_unique<TcpSocket>(fd);
}

std::unique_ptr<TcpSocket> ConnectTcp(const QString& address, int waitMs) {
    const qsizetype colon = address.lastIndexOf(':');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(address.mid(colon + 1).toUInt()));
    if (colon < 0 ||
        ::inet_pton(AF_INET, address.left(colon).toLatin1().constData(), &to.sin_addr) != 1)
        return nullptr;
    // Non-blocking so waitMs can bound the connect; cleared before returning, since Send would
    // take a full buffer as failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    auto socket = std::make_unique<TcpSocket>(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
        !(errno == EINPROGRESS && WaitFor(fd, POLLOUT, QDeadlineTimer(waitMs))))
        return nullptr;
    // Writable means only that the attempt ended; SO_ERROR tells success from refusal.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return socket;
}

} // namespace TestSupport
