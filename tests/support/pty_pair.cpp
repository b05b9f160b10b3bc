/*
 * Gives a test the master end of a raw pseudo-terminal and waits bounded by deadlines. The
 * constructor opens the master, then the pair's own slave, and sets the path last; writing and
 * reading go through the master, with ReadSettled built on repeated Read calls. The free functions
 * ask the kernel how much input is queued on a descriptor.
 */
#include "support/pty_pair.h"

#include <QDeadlineTimer>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace TestSupport {

PtyPair::PtyPair() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    // The slave can be opened only after grantpt and unlockpt, an order the short-circuiting
    // keeps; any failure leaves the pair invalid and its path empty.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0 ||
        (m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        CloseMaster();
        return;
    }
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    m_slavePath = name;
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::Write(const QByteArray& bytes) const {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write may accept only part of the bytes, so the next round goes on from there.
        done += n;
    }
    return true;
}

QByteArray PtyPair::Read(qsizetype want, int waitMs) const {
    QByteArray got;
    QDeadlineTimer deadline(waitMs);
    while (got.size() < want && !deadline.hasExpired()) {
        pollfd pfd{m_master, POLLIN, 0};
        // Each poll gets only the time left, so bytes trickling in cannot stretch the total wait.
        if (::poll(&pfd, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // One read can take up to 4096 bytes, so the result may be longer than want; after a
        // time-out it is shorter.
        got.append(buffer, n);
    }
    return got;
}

QByteArray PtyPair::ReadSettled(qsizetype atLeast) const {
    QByteArray got = Read(atLeast);
    for (QByteArray more; !(more = Read(1, 100)).isEmpty();)
        got += more;
    return got;
}

void PtyPair::CloseMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call, such as the destructor's, harmless.
    m_master = -1;
}

int BytesWaiting(int fd) {
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

bool WaitForBytes(int fd, int count, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    // A failed query gives -1, which counts as too few and is retried until the deadline.
    while (BytesWaiting(fd) < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qSleep(1);
    }
    // More bytes than count also give false.
    return BytesWaiting(fd) == count;
}

} // namespace TestSupport
