#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTest>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace TestSupport {

// A real pseudo-terminal: the test holds the master, the code under test
// opens the slave by its path as it would open /dev/ttyUSB0.
class PtyPair {
public:
    PtyPair() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
            ::ptsname_r(m_master, name, sizeof name) != 0) {
            CloseMaster();
            return;
        }
        m_slavePath = name;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool IsValid() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    int Master() const { return m_master; }

    // Writes all bytes to the master (they arrive as input on the slave).
    bool Write(const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Reads from the master until `want` bytes have come or waitMs passed.
    QByteArray Read(qsizetype want, int waitMs = 5000) const {
        QByteArray got;
        QDeadlineTimer deadline(waitMs);
        while (got.size() < want && !deadline.hasExpired()) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }

    // The far end vanishes: the slave sees a hang-up.
    void CloseMaster() {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_slavePath;
};

// Bytes waiting to be read on fd, or -1 when the query fails.
inline int BytesWaiting(int fd) {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// The pty hands written bytes to the slave's line discipline a moment
// later; waits (at most waitMs) until fd has `count` bytes waiting.
inline bool WaitForBytes(int fd, int count, int waitMs = 5000) {
    QDeadlineTimer deadline(waitMs);
    while (BytesWaiting(fd) < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qSleep(1);
    }
    return BytesWaiting(fd) == count;
}

// Runs op on a thread of its own and waits at most waitMs for it, so an
// operation that hangs fails its test instead of blocking the run. op must
// own (or share) everything it touches: on a hang its thread is left behind.
inline bool FinishesWithin(std::function<void()> op, int waitMs = 5000) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, op = std::move(op)] {
        op();
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    const bool finished = shared->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                                [&] { return shared->finished; });
    lock.unlock();
    if (finished)
        worker.join();
    else
        worker.detach();
    return finished;
}

} // namespace TestSupport
