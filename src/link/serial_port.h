#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "base/exception.h"

// A failed system call on the serial port. m_dwError holds the errno value.
// A failure the port detects itself (a line that takes no byte) carries its
// own text in place of the system's. A failure of a port operation also
// says what the port was doing and which port it is, and may say what the
// user can do about it:
// "Cannot open /dev/ttyUSB0: Permission denied. To use serial ports, ...".
class CSerialException : public CException {
public:
    explicit CSerialException(uint32_t error, std::string text = {})
        : m_dwError(error), m_strText(std::move(text)) {}

    // The port's own text, or the system's text for m_dwError, after "Cannot <doing> <port>: " and
    // followed by the advice when they are set. Without them: false and an
    // empty text when the system has no text for the code.
    bool GetErrorMessage(std::string& text) const override;

    uint32_t m_dwError;
    std::string m_strDoing;  // "open", "write to", ...; empty when not known
    std::string m_strPort;   // the port's name
    std::string m_strAdvice; // what the user can do, or empty

private:
    std::string m_strText; // the port's own text, in place of the system's
};

// Throws CSerialException with the given code; with 0, the current errno.
[[noreturn]] void ThrowSerialException(uint32_t error = 0);

// Time-outs of a port, in milliseconds, with the fields of the old comm
// time-out record. ReadIntervalTimeout = kMaxDword with both read totals 0
// makes a read return at once with what has arrived.
struct CommTimeouts {
    static constexpr uint32_t kMaxDword = 0xFFFFFFFFu;
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

// The time-outs the poll sets on every tick: reads never wait.
inline constexpr CommTimeouts kPollTimeouts{CommTimeouts::kMaxDword, 0, 0, 0, 0};

// What ClearError reports: the line's error flags and the queue sizes.
struct CommStatus {
    uint32_t errors = 0;   // line error flags (overrun, framing, parity, break), cleared
    uint32_t cbInQue = 0;  // bytes waiting in the input queue
    uint32_t cbOutQue = 0; // bytes not yet sent
};

// The serial port to the GPIB adapter, over POSIX termios.
// Opened exclusively, raw, 19200 baud 8N1, no flow control; DTR and RTS stay
// as the driver has them. Every failing operation throws CSerialException.
//
// Writes and the flush never block for ever: as long as the line takes
// bytes they go on, however slowly, but once it has taken none for the
// stall limit they fail with ETIMEDOUT and a text that says so (an adapter
// that stopped reading, a frozen far end).
class CSerialPort {
public:
    // How long a write or a flush waits for the line to take a byte.
    static constexpr std::chrono::milliseconds kStallLimit{5000};

    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Closes the port if open, then opens the named device and sets the line.
    // A failure to open says what the user can do about it (join the serial
    // group, the ports that exist, the process that holds the port).
    //
    // A name that ParseLanAddress takes ("HOST:PORT", "[IPv6]:PORT",
    // "tcp://HOST[:PORT]") is a LAN adapter instead: the port connects to
    // it over TCP within 3 s, and everything else works as on a serial
    // line; a closed connection is a hung-up line.
    void Open(const std::string& name);
    // Closes the port if it is open; never fails. Output that the line
    // stopped taking is discarded first, so closing does not wait on it.
    void Close() noexcept;
    bool IsOpen() const { return m_hComm >= 0; }
    // The name last given to Open; its failures name it.
    const std::string& Name() const { return m_strName; }

    // Writes all the bytes (one write as far as the caller is concerned).
    // Fails when the line takes no byte for the stall limit, or when the
    // write time-outs pass.
    void Write(const void* data, std::size_t count);
    // Reads at most capacity bytes under the current time-outs.
    std::size_t Read(void* buffer, std::size_t capacity);
    // Waits until the driver's output queue is empty, so every byte written
    // has gone out; fails when the queue does not shrink for the stall limit.
    void Flush();
    void SetTimeouts(const CommTimeouts& timeouts);
    // Clears the line's error flags and reports the bytes waiting. Raises when
    // the other end has hung up (the adapter vanished).
    CommStatus ClearError();

    // Tests shorten the stall limit so as not to wait 5 s for each failure.
    void SetStallLimit(std::chrono::milliseconds limit) { m_stallLimit = limit; }
    // Called while a LAN adapter is being looked up and connected, so that
    // a window goes on painting.
    void SetWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }
    // Whether the open port is a LAN adapter's connection.
    bool IsLan() const { return m_bLan; }

    // The file descriptor, or -1 when closed.
    int m_hComm = -1;

private:
    [[noreturn]] void ThrowStalled();
    // The operations themselves; the public ones above add to a failure
    // what was being done and the port's name.
    void OpenExclusive(const std::string& name);
    void OpenSerial(const std::string& name);
    void WriteBytes(const void* data, std::size_t count);
    std::size_t ReadBytes(void* buffer, std::size_t capacity);
    void DrainOutput();
    void StoreTimeouts(const CommTimeouts& timeouts);
    CommStatus ReadStatus();

    CommTimeouts m_Timeouts = kPollTimeouts;
    std::chrono::milliseconds m_stallLimit = kStallLimit;
    // A write or flush gave up on a line that took no byte: what is left in
    // the output queue will not go out, and closing must not wait for it.
    bool m_bOutputStuck = false;
    // The open port is a LAN adapter's TCP connection.
    bool m_bLan = false;
    std::string m_strName;
    // How failures name the port: the name given, or a LAN adapter's
    // "HOST:PORT".
    std::string m_strShownName;
    std::function<void()> m_waitHook;
};
