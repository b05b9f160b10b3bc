/*
 * Opens a serial device for this program alone, sets it to raw 19200 baud, and gives up the
 * exclusive mode when the line is destroyed. OpenExclusive leaves the line settings untouched, so
 * ApplyLineSettings has to follow before data is exchanged.
 */
#include "link/tty_line.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "link/serial_exception.h"

namespace {

constexpr speed_t kBaud = B19200;

} // namespace

std::unique_ptr<TtyLine> TtyLine::OpenExclusive(const std::string& path) {
    // O_NOCTTY keeps the device from becoming the program's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowSerialException();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The code is saved first because close may change errno.
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        ThrowSerialException(static_cast<uint32_t>(err));
    }
    ::ioctl(fd, TIOCEXCL);
    return std::make_unique<TtyLine>(fd);
}

TtyLine::~TtyLine() {
    if (OutputStuck())
        ::tcflush(Descriptor(), TCOFLUSH);
    ::ioctl(Descriptor(), TIOCNXCL);
}

void TtyLine::ApplyLineSettings() {
    const int fd = Descriptor();
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        ThrowSerialException();
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem's carrier line, and CREAD turns the receiver on.
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, kBaud) != 0 || ::cfsetospeed(&tio, kBaud) != 0)
        ThrowSerialException();
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        ThrowSerialException();
}
