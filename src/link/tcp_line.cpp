/*
 * Finds a LAN adapter's addresses and connects to the first one that accepts, all against a single
 * deadline. Connect passes that deadline to LookUp, which waits for a detached thread, and then to
 * ConnectOne for each address in turn. Both wait in short slices and call the hook between them,
 * on the caller's own thread. The connected socket is handed to a TcpLine, which keeps it
 * non-blocking and sends through it.
 */
#include "link/tcp_line.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "link/serial_exception.h"

namespace {

using Clock = std::chrono::steady_clock;
// The longest sleep between two calls of the hook.
constexpr std::chrono::milliseconds kWaitSlice{50};

// getaddrinfo's answer, freed with it.
struct AddressList {
    addrinfo* list = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() {
        if (list)
            ::freeaddrinfo(list);
    }
};

// One lookup, shared by the caller and the thread that runs it: a caller
// that stops waiting leaves the thread to finish and free it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    AddressList addresses;
};

int MsLeft(Clock::time_point end) {
    // The cast drops fractions, so less than 1 ms left counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

[[noreturn]] void ThrowNotFound(const std::string& host, int result) {
    // For EAI_SYSTEM the cause is in errno, which belongs to the lookup's thread and is not passed
    // on, so a general text is used.
    const char* why = result == EAI_SYSTEM ? "the lookup failed" : ::gai_strerror(result);
    throw CSerialException(EHOSTUNREACH, "the name " + host + " is not known (" + why + ")");
}

// The addresses of the host, looked up on a thread of its own so that a
// slow name server cannot hold the caller past the deadline.
std::shared_ptr<Lookup> LookUp(const LanAddress& address, Clock::time_point end,
                               const WaitHook& whileWaiting) {
    auto lookup = std::make_shared<Lookup>();
    // The thread may outlive this call and its arguments, so it holds copies of the host and port
    // and its own share of the Lookup.
    std::thread([lookup, host = address.host, port = std::to_string(address.port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* list = nullptr;
        // This runs without the mutex, because the caller needs the mutex to wake and check its
        // deadline while the lookup is blocked.
        const int result = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        const std::lock_guard lock(lookup->mutex);
        lookup->result = result;
        lookup->addresses.list = list;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    // The flag is tested under the lock, so a lookup that finishes before the wait begins, or a
    // spurious wakeup, does no harm.
    while (!lookup->finished) {
        if (MsLeft(end) == 0)
            throw CSerialException(ETIMEDOUT,
                                   "the name " + address.host + " could not be looked up in time");
        lookup->done.wait_for(lock, std::min(kWaitSlice, std::chrono::milliseconds(MsLeft(end))));
        if (whileWaiting && !lookup->finished) {
            // The hook runs unlocked so that it cannot hold up the thread storing its result; the
            // loop then tests finished again under the lock.
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    if (lookup->result != 0)
        ThrowNotFound(address.host, lookup->result);
    // Once finished is set the thread changes nothing more, so the caller may read the addresses
    // without the lock.
    return lookup;
}

void SetOption(int fd, int level, int name, int value) {
    if (::setsockopt(fd, level, name, &value, sizeof value) != 0)
        ThrowSerialException();
}

// A socket that owns its descriptor until it is handed on.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }
    // Leaves -1 behind, so the destructor does not close a descriptor that now has another owner.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Connects to one address by the deadline; returns the error, 0 when
// connected.
int ConnectOne(const addrinfo& to, Socket& socket, Clock::time_point end,
               const WaitHook& whileWaiting) {
    if (::connect(socket.Fd(), to.ai_addr, to.ai_addrlen) == 0)
        return 0;
    // EINPROGRESS is the normal reply of a non-blocking connect: the attempt goes on and poll
    // reports its end.
    if (errno != EINPROGRESS)
        return errno;
    for (;;) {
        const int left = MsLeft(end);
        if (left == 0)
            return ETIMEDOUT;
        pollfd pfd{socket.Fd(), POLLOUT, 0};
        const int rc = ::poll(&pfd, 1, std::min<int>(left, kWaitSlice.count()));
        // A wait broken by a signal (EINTR) is no failure; the loop goes on with the time that is
        // left.
        if (rc < 0 && errno != EINTR)
            return errno;
        // The socket becomes ready when the attempt fails as well as when it succeeds. SO_ERROR
        // tells which: 0 when connected, or a code such as ECONNREFUSED.
        if (rc > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &size);
            return error;
        }
        if (whileWaiting)
            whileWaiting();
    }
}

} // namespace

std::unique_ptr<TcpLine> TcpLine::Connect(const LanAddress& address,
                                          std::chrono::milliseconds limit,
                                          const WaitHook& whileWaiting) {
    const Clock::time_point end = Clock::now() + limit;
    const std::shared_ptr<Lookup> lookup = LookUp(address, end, whileWaiting);
    // Stands if the list is empty; otherwise the error of the last address tried is the one
    // thrown.
    int error = EHOSTUNREACH;
    for (const addrinfo* to = lookup->addresses.list; to; to = to->ai_next) {
        Socket socket(::socket(to->ai_family, to->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                               to->ai_protocol));
        if (socket.Fd() < 0) {
            error = errno;
            continue;
        }
        error = ConnectOne(*to, socket, end, whileWaiting);
        if (error == 0) {
            // If an option cannot be set, the exception leaves through Socket's destructor, which
            // closes the connection. TCP_NODELAY sends short commands at once instead of holding
            // them to be joined with later ones.
            SetOption(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, 1);
            SetOption(socket.Fd(), SOL_SOCKET, SO_KEEPALIVE, 1);
            SetOption(socket.Fd(), IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleS);
            SetOption(socket.Fd(), IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalS);
            SetOption(socket.Fd(), IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
            return std::make_unique<TcpLine>(socket.Release());
        }
        // The addresses share one deadline, so once it has passed there is no time for the next
        // one.
        if (error == ETIMEDOUT)
            break;
    }
    ThrowSerialException(static_cast<uint32_t>(error));
}

TcpLine::TcpLine(int fd) : FdLine(fd) {
    // An adopted socket may still be blocking, while one from Connect is not and is left as it is.
    // The other flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// A socket whose peer has gone must fail the write, not raise SIGPIPE.
ssize_t TcpLine::Send(const uint8_t* bytes, std::size_t count) {
    return ::send(Descriptor(), bytes, count, MSG_NOSIGNAL);
}
