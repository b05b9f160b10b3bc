/*
 * Listens on one TCP address and serves a single client at a time. While a client is connected
 * WaitFd hides the listener, so the event loop accepts the next one only after ClientGone has
 * reset the descriptor. A descriptor of -1 means closed throughout.
 */
#include "tcp_line.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host_port.h"

namespace {

// The error is passed in because a close in between may overwrite errno.
[[noreturn]] void Fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// "127.0.0.1:1234" or "[::1]:1234" for the socket's own address.
std::string LocalName(int fd) {
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        Fail("getsockname", errno);
    char host[NI_MAXHOST];
    char port[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&local), size, host, sizeof host, port,
                      sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        throw std::runtime_error("getnameinfo failed");
    const std::string h = host;
    // A colon in the host marks an IPv6 address, which needs brackets to set it apart from the
    // port.
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

} // namespace

TcpLine::TcpLine(const std::string& address) {
    const auto [host, port] = HostAndPort(address, "--tcp");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0)
        throw std::runtime_error("--tcp " + address + ": " + ::gai_strerror(rc));
    int error = 0;
    // Takes the first resolved address that can be bound and listened on; if none can, the last
    // one's error is reported.
    for (const addrinfo* at = list; at && m_listener < 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        const int yes = 1;
        if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
            m_listener = fd;
            break;
        }
        error = errno;
        if (fd >= 0)
            ::close(fd);
    }
    ::freeaddrinfo(list);
    if (m_listener < 0)
        Fail("listen on " + address, error);
    // Asked of the socket, not copied from the argument, so that port 0 shows the port really
    // chosen.
    m_name = LocalName(m_listener);
}

TcpLine::~TcpLine() {
    Close();
}

// Call it only with no client connected, since m_client is overwritten without being closed.
void TcpLine::AcceptClient() {
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return; // the client gave up before it was taken
    // Sends small chunks at once instead of letting the system gather them.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    m_client = fd;
}

void TcpLine::ClientGone() {
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
}

// The send queue also counts bytes the peer has not acknowledged. No client, or a failed query,
// counts as 0.
int TcpLine::Unread() const {
    int unsent = 0;
    if (m_client < 0 || ::ioctl(m_client, TIOCOUTQ, &unsent) != 0)
        return 0;
    return unsent;
}

// May be called twice, as when the destructor follows an explicit close.
void TcpLine::Close() {
    ClientGone();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}
