#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "link/line.h"
#include "link/serial_exception.h"

// The port to the GPIB adapter: a serial line over POSIX termios, or a LAN
// adapter's TCP connection (see Open). Every failing operation throws
// CSerialException, which says what the port was doing and names the port.
//
// Writes and the flush never block for ever: once the line has taken no
// byte for the stall limit they fail with ETIMEDOUT and a text that says so
// (an adapter that stopped reading, a frozen far end), and so they do when
// the line takes bytes slower than half the serial line's speed, beyond the
// stall limit (a peer that reads a byte now and then).
class CSerialPort {
public:
    // How long a write or a flush waits for the line to take a byte.
    static constexpr std::chrono::milliseconds kStallLimit{5000};
    // The slowest a write or a flush may go, in bytes a second: half of
    // 19200 baud.
    static constexpr unsigned kSlowestRate = 960;

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Closes the port if open, then opens the named device exclusively,
    // raw, 19200 baud 8N1, no flow control; DTR and RTS stay as the driver
    // has them. A failure to open says what the user can do about it (join
    // the serial group, the ports that exist, the process that holds the
    // port); when only the line settings fail, the port stays open.
    //
    // A name that ParseLanAddress takes ("HOST:PORT", "[IPv6]:PORT",
    // "tcp://HOST[:PORT]") is a LAN adapter instead: the port connects to
    // it over TCP within 3 s, and everything else works as on a serial
    // line; a closed connection is a hung-up line.
    void Open(const std::string& name);
    // Closes the port if open, then takes over a line that is open already
    // (a connection a listening server accepted, a test's socket pair);
    // failures name it `name`.
    void Adopt(std::unique_ptr<Line> line, const std::string& name);
    // Closes the port if it is open; never fails. Output that the line
    // stopped taking is discarded first, so closing does not wait on it.
    void Close() noexcept;
    bool IsOpen() const { return m_hComm != nullptr; }
    // The name last given to Open; its failures name it.
    const std::string& Name() const { return m_name; }

    // Reads what has arrived, at most capacity bytes, without waiting.
    // Raises when the adapter has gone and nothing is left to read.
    std::size_t ReadAvailable(void* buffer, std::size_t capacity);
    // Waits until `until` for the first bytes, then reads on until capacity
    // bytes are read, the line has been quiet for `gap` or `until` has
    // come; a gap of 0 returns with what has arrived. 0 when nothing came.
    std::size_t ReadArriving(void* buffer, std::size_t capacity, Deadline until,
                             std::chrono::milliseconds gap = {});
    // Writes all the bytes (one write as far as the caller is concerned).
    // Fails when the line takes no byte for the stall limit, when it takes
    // them slower than the slowest rate, or when it is not done by `until`.
    void Write(const void* data, std::size_t count, Deadline until = kNoDeadline);
    // Waits until every byte written has gone out; fails when the output
    // queue does not shrink for the stall limit, or shrinks slower than the
    // slowest rate.
    void Flush();

    // Tests shorten the stall limit so as not to wait 5 s for each failure,
    // and raise the slowest rate so as not to write much to meet it.
    void SetStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }
    void SetSlowestRate(unsigned bytesPerSecond) { m_slowestRate = bytesPerSecond; }
    // Called while a LAN adapter is being looked up and connected, so that
    // a window goes on painting.
    void SetWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }
    // Every wait of the port (for bytes, for room, for the output to
    // leave) also ends, as a failure with ECANCELED, once `fd` becomes
    // readable: the read end of a stop signal's pipe, so that a line that
    // takes bytes slowly cannot hold up a stop. -1 for none.
    void SetStopDescriptor(int fd);
    // From now on every write and flush ends by `until` at the latest, as a
    // failure when it is not done: a program that was asked to stop gives
    // its closing lines this long. kNoDeadline for none.
    void FinishBy(Deadline until) { m_finishBy = until; }
    // Whether the open port is a LAN adapter's connection.
    bool IsLan() const;
    // The open line's descriptor, to watch for arriving bytes or for tests
    // to look at the line itself; -1 when closed.
    int NativeHandle() const { return m_hComm ? m_hComm->Descriptor() : -1; }

private:
    void OpenSerial(const std::string& name);
    // The open line; a closed port raises EBADF.
    Line& OpenLine() const;

    // The open line, or none when the port is closed.
    std::unique_ptr<Line> m_hComm;
    std::chrono::milliseconds m_stallLimit = kStallLimit;
    unsigned m_slowestRate = kSlowestRate;
    Deadline m_finishBy = kNoDeadline;
    int m_stopFd = -1;
    std::string m_name;
    // How failures name the port: the name given, or a LAN adapter's
    // "HOST:PORT".
    std::string m_shownName;
    std::function<void()> m_waitHook;
};
