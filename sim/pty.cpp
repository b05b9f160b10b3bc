/*
 * Opens a pseudo-terminal pair for the simulated serial line and keeps a symbolic link to its
 * slave. PtyPair holds both descriptors until Close, while SlaveLink owns a path on disk for as
 * long as it lives. Failures of the needed system calls become exceptions through Fail, which
 * reads errno.
 */
#include "pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// errno must still hold the failed call's value here, so clean-up in between has to save and
// restore it.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

PtyPair::PtyPair() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        Fail("posix_openpt");
    char name[PATH_MAX];
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0) {
        // The destructor doesn't run when a constructor throws, so the descriptor is closed by
        // hand; close may change errno, hence the copy.
        const int err = errno;
        Close();
        errno = err;
        Fail("pseudo-terminal set-up");
    }
    m_slavePath = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        const int err = errno;
        Close();
        errno = err;
        Fail("open " + m_slavePath);
    }
    termios tio{};
    // Raw mode keeps the terminal layer from echoing bytes, translating line ends or waiting for
    // whole lines, any of which would disturb binary prints.
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    Close();
}

// Asks the slave end, where bytes written to the master queue up as input. A closed pair or a
// failed query counts as 0.
int PtyPair::Unread() const {
    int waiting = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

void PtyPair::Close() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // With both at -1 a second Close does nothing, so the destructor may follow an explicit call.
    m_master = m_slave = -1;
}

SlaveLink::SlaveLink(std::string path, const std::string& target) : m_path(std::move(path)) {
    struct stat st {};
    // lstat looks at the link itself, so a stale link whose target is gone is still found.
    if (::lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            // lstat succeeded and left no error, so Fail is given one to report.
            errno = EEXIST;
            Fail(m_path + " exists and is not a symbolic link");
        }
        if (::unlink(m_path.c_str()) != 0)
            Fail("remove stale link " + m_path);
    }
    if (::symlink(target.c_str(), m_path.c_str()) != 0)
        Fail("symlink " + m_path);
}

SlaveLink::~SlaveLink() {
    ::unlink(m_path.c_str());
}
