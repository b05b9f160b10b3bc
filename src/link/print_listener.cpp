/*
 * Opens a non-blocking listening socket and hands over its waiting senders one at a time. Listen
 * splits the address, resolves it and tries the results in order until one can be bound; the
 * object then owns the descriptor until its destructor closes it. Accept and Refuse both take a
 * sender through TakeWaiting: the first wraps the new descriptor in a line, the second closes it.
 */
#include "link/print_listener.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/lpd_job_line.h"
#include "link/tcp_line.h"

namespace {

// How many connections the kernel is asked to queue until Accept or Refuse takes them.
constexpr int kBacklog = 8;

struct HostPort {
    std::string host;
    std::string port;
};

// "HOST:PORT" or "[IPv6]:PORT" split in two; nullopt when it is neither.
std::optional<HostPort> Split(const std::string& address) {
    // The last colon is the divider, so "[::1]:9100" gives "[::1]" and "9100"; the brackets come
    // off below.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
        return std::nullopt;
    std::string host = address.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt; // an IPv6 address needs its brackets
    }
    const std::string port = address.substr(colon + 1);
    // The length and digit tests come first so that std::stoi can neither throw nor overflow;
    // "99999" passes both and fails the range test.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535)
        return std::nullopt;
    return HostPort{host, port};
}

// The numeric host and port of a socket address.
HostPort Numeric(const sockaddr* address, socklen_t size) {
    // Both start empty, so a failed call gives empty strings. The numeric flags keep it from
    // looking up names.
    char host[NI_MAXHOST] = "";
    char port[NI_MAXSERV] = "";
    ::getnameinfo(address, size, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    return {host, port};
}

std::string ListenError(const std::string& address, int port, int error) {
    std::string text = "Cannot listen on " + address + ": " + std::strerror(error) + ".";
    if (error == EACCES && port > 0 && port < 1024)
        text += " Ports below 1024 are kept for privileged programs: allow this one with "
                "sudo setcap cap_net_bind_service=+ep on the program, or choose a port from "
                "1024 up.";
    else if (error == EADDRINUSE)
        text += " Another program listens there.";
    return text;
}

} // namespace

std::optional<std::string> ListenAddressProblem(const std::string& address) {
    const std::optional<HostPort> parts = Split(address);
    if (!parts)
        return "\"" + address + "\" is not HOST:PORT, such as 0.0.0.0:9100";
    // Stricter than Listen, which takes port 0 and lets the system choose.
    if (std::stoi(parts->port) == 0)
        return "\"" + address + "\" has port 0: instruments need a port from 1 to 65535";
    // Colons are allowed because an IPv6 host arrives here without its brackets, as "::1".
    const bool named = std::all_of(parts->host.begin(), parts->host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':';
    });
    if (!named)
        return "\"" + address + "\" does not name an address of this computer";
    return std::nullopt;
}

const char* ProtocolName(PrintProtocol protocol) {
    return protocol == PrintProtocol::Raw ? "raw" : "lpd";
}

tl::expected<std::unique_ptr<PrintListener>, std::string>
PrintListener::Listen(const std::string& address, PrintProtocol protocol) {
    const std::optional<HostPort> parts = Split(address);
    if (!parts)
        return tl::unexpected("Cannot listen on " + address +
                              ": give the address as HOST:PORT, such as 0.0.0.0:9100.");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (const int rc = ::getaddrinfo(parts->host.empty() ? nullptr : parts->host.c_str(),
                                     parts->port.c_str(), &hints, &list);
        rc != 0)
        return tl::unexpected("Cannot listen on " + address + ": " + ::gai_strerror(rc) + ".");
    // Reported if the loop ends without any call having set an error.
    int error = EADDRNOTAVAIL;
    int fd = -1;
    for (const addrinfo* at = list; at && fd < 0; at = at->ai_next) {
        // Non-blocking, so that accepting from an empty queue returns at once instead of stalling
        // the caller.
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      at->ai_protocol);
        // Lets the port be bound again while old connections on it are still in TIME_WAIT, as
        // after a restart.
        const int yes = 1;
        if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, kBacklog) == 0)
            break;
        // Saved before close, which may overwrite errno.
        error = errno;
        if (fd >= 0)
            ::close(fd);
        // The loop goes on only while fd is negative, so a failed attempt must reset it.
        fd = -1;
    }
    ::freeaddrinfo(list);
    const int port = std::stoi(parts->port);
    if (fd < 0)
        return tl::unexpected(ListenError(address, port, error));
    // The socket is asked for its port because port 0 is replaced by a real one on binding.
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    // Cut from the address as given, which keeps IPv6 brackets: "[::]:0" may become "[::]:40001".
    const std::string host = address.substr(0, address.rfind(':'));
    return std::unique_ptr<PrintListener>(new PrintListener(
        fd, protocol, host + ":" + Numeric(reinterpret_cast<sockaddr*>(&bound), size).port));
}

PrintListener::~PrintListener() {
    ::close(m_fd);
}

int PrintListener::TakeWaiting(std::string& peer) {
    sockaddr_storage from{};
    socklen_t size = sizeof from;
    // Only an interrupted call or an aborted connection is tried again; any other error, including
    // the one for an empty queue, ends with -1.
    for (;;) {
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&from), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            peer = Numeric(reinterpret_cast<sockaddr*>(&from), size).host;
            return fd;
        }
        // A sender that gave up before it was taken is passed over.
        if (errno != EINTR && errno != ECONNABORTED)
            return -1;
    }
}

std::optional<PrintJobConnection> PrintListener::Accept(std::size_t maxJobBytes) {
    std::string peer;
    const int fd = TakeWaiting(peer);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<Line> line = std::make_unique<TcpLine>(fd);
    // For LPD the TCP line is moved into a second line that answers the exchange; raw connections
    // are read directly.
    if (m_protocol == PrintProtocol::Lpd)
        line = std::make_unique<LpdJobLine>(std::move(line), maxJobBytes);
    return PrintJobConnection{std::move(line), m_protocol, peer};
}

std::optional<std::string> PrintListener::Refuse() {
    std::string peer;
    const int fd = TakeWaiting(peer);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return peer;
}
