/*
 * Presents a serial device and a LAN adapter's connection as one port, by forwarding each
 * operation to the line it owns. Open chooses the kind of line from the name, and Adopt takes one
 * that is open already. Reads, writes and flushes run inside Doing, which labels a failure, and
 * reach the line through OpenLine, which rejects a closed port. The stop descriptor and the time
 * limits are kept in the port, so they outlast any one line.
 */
#include "link/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>

#include "link/port_advice.h"
#include "link/tcp_line.h"
#include "link/tty_line.h"

namespace {

// Runs one operation of the port; a failure leaves with what was being done
// and the port's name (an empty name is shown as such, not left blank).
template <class Op> auto Doing(const char* doing, const std::string& port, Op op) {
    try {
        return op();
    } catch (CSerialException& error) {
        // An error that already has a label keeps it, so the innermost operation is the one named.
        // The error is caught by reference and rethrown as the same object, so the label travels
        // with it.
        if (error.m_doing.empty()) {
            error.m_doing = doing;
            error.m_port = port.empty() ? "the serial port (no name set)" : port;
        }
        throw;
    }
}

std::span<uint8_t> Bytes(void* buffer, std::size_t capacity) {
    return {static_cast<uint8_t*>(buffer), capacity};
}

} // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::Open(const std::string& name) {
    // The old line goes first: its own exclusive hold would make opening the same device again
    // fail as busy.
    Close();
    m_name = name;
    m_shownName = name;
    if (const std::optional<LanAddress> lan = ParseLanAddress(name)) {
        m_shownName = lan->Text();
        m_hComm = Doing("connect to", m_shownName,
                        [&] { return TcpLine::Connect(*lan, kLanConnectLimit, m_waitHook); });
        m_hComm->WatchStop(m_stopFd);
        return;
    }
    OpenSerial(name);
}

void CSerialPort::OpenSerial(const std::string& name) {
    std::unique_ptr<TtyLine> line = Doing("open", name, [&] {
        try {
            return TtyLine::OpenExclusive(name);
        } catch (CSerialException& error) {
            // Looked at after the failed opening is undone, so a busy port's
            // holders are the others.
            error.m_advice = OpenFailureAdvice(static_cast<int>(error.m_dwError), name);
            throw;
        }
    });
    TtyLine& tty = *line;
    tty.WatchStop(m_stopFd);
    // The port owns the line before the settings are applied, so a failure there leaves it open.
    // The reference tty stays valid, as the move hands over only the pointer.
    m_hComm = std::move(line);
    Doing("set 19200 baud 8N1 on", name, [&] { tty.ApplyLineSettings(); });
}

void CSerialPort::Adopt(std::unique_ptr<Line> line, const std::string& name) {
    Close();
    m_name = name;
    m_shownName = name;
    m_hComm = std::move(line);
    // A null line leaves the port closed.
    if (m_hComm)
        m_hComm->WatchStop(m_stopFd);
}

void CSerialPort::Close() noexcept {
    m_hComm.reset();
}

std::size_t CSerialPort::ReadAvailable(void* buffer, std::size_t capacity) {
    return Doing("read from", m_shownName,
                 [&] { return OpenLine().ReadAvailable(Bytes(buffer, capacity)); });
}

std::size_t CSerialPort::ReadArriving(void* buffer, std::size_t capacity, Deadline until,
                                      std::chrono::milliseconds gap) {
    return Doing("read from", m_shownName,
                 [&] { return OpenLine().ReadArriving(Bytes(buffer, capacity), until, gap); });
}

void CSerialPort::Write(const void* data, std::size_t count, Deadline until) {
    Doing("write to", m_shownName, [&] {
        // The earlier of the caller's deadline and the one set by FinishBy applies, so a caller
        // cannot outlast a stop.
        OpenLine().Write({static_cast<const uint8_t*>(data), count},
                         {m_stallLimit, std::min(until, m_finishBy), m_slowestRate});
    });
}

void CSerialPort::Flush() {
    Doing("finish writing to", m_shownName, [&] {
        OpenLine().Drain({m_stallLimit, m_finishBy, m_slowestRate});
    });
}

void CSerialPort::SetStopDescriptor(int fd) {
    m_stopFd = fd;
    if (m_hComm)
        m_hComm->WatchStop(fd);
}

bool CSerialPort::IsLan() const {
    // A closed port gives false, since dynamic_cast of a null pointer is null.
    return dynamic_cast<const TcpLine*>(m_hComm.get()) != nullptr;
}

Line& CSerialPort::OpenLine() const {
    if (!m_hComm)
        ThrowSerialException(EBADF);
    return *m_hComm;
}
