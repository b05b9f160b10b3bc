#pragma once

#include <memory>
#include <string>

#include "link/fd_line.h"

// A serial line (a USB adapter's /dev/ttyUSB0, a pseudo-terminal), opened
// exclusively and raw.
class TtyLine final : public FdLine {
public:
    // Opens the device for reading and writing, non-blocking, with no
    // sharing: TIOCEXCL keeps other openers out (except privileged ones),
    // a lock keeps out every other opener that asks for it; a port that
    // is locked already fails with EBUSY.
    static std::unique_ptr<TtyLine> OpenExclusive(const std::string& path);
    // Closing a tty waits (up to 30 s by the driver's default) for its
    // output queue to drain: a queue the line stopped taking is discarded
    // first.
    ~TtyLine() override;

    // Raw 8N1 at 19200 baud without flow control; the modem control lines
    // (DTR, RTS) stay as the driver has them.
    void ApplyLineSettings();

    // Takes over an open tty descriptor (non-blocking).
    explicit TtyLine(int fd) : FdLine(fd) {}
};
