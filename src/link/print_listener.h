#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "link/line.h"

// The two ways instruments on a LAN print to a network printer: raw TCP
// (the 9100 convention: one connection is one job, which ends when the
// sender closes) and LPD (RFC 1179: the data file of a print job).
enum class PrintProtocol { Raw, Lpd };

// "raw" or "lpd".
const char* ProtocolName(PrintProtocol protocol);

// Why address is no address a network printer can listen on for
// instruments ("HOST:PORT" or "[IPv6]:PORT" with a port from 1 to 65535;
// an empty host or 0.0.0.0 is every address), or nullopt when it is one.
// Only its form is read: nothing is looked up or bound.
std::optional<std::string> ListenAddressProblem(const std::string& address);

// A connection a network printer port accepted: a line whose reads give the
// job's bytes (for LPD the data file's, the exchange answered on the way),
// and who sent it.
struct PrintJobConnection {
    std::unique_ptr<Line> line;
    PrintProtocol protocol;
    std::string peer; // the sender's address, "192.168.1.20" or "fe80::1"
};

// One port a network printer listens on. Nothing from the connections it
// accepts is run or written anywhere: their bytes are only handed on.
class PrintListener {
public:
    // Listens on "HOST:PORT" ("0.0.0.0:9100", "[::]:515"; port 0 picks a
    // free one). The error says which address could not be listened on and
    // why, and for a port below 1024 that the system keeps for privileged
    // programs, what to do about it.
    static tl::expected<std::unique_ptr<PrintListener>, std::string>
    Listen(const std::string& address, PrintProtocol protocol);
    ~PrintListener();
    PrintListener(const PrintListener&) = delete;
    PrintListener& operator=(const PrintListener&) = delete;

    // Readable when a sender is waiting to be taken.
    int Descriptor() const { return m_fd; }
    PrintProtocol Protocol() const { return m_protocol; }
    // The address as given, with the port it got: "127.0.0.1:9100".
    const std::string& Address() const { return m_address; }

    // Takes the next waiting connection, without waiting; nullopt when
    // there is none. An LPD job larger than maxJobBytes is refused in the
    // exchange itself.
    std::optional<PrintJobConnection> Accept(std::size_t maxJobBytes);
    // Closes the next waiting connection at once, before a byte is read;
    // returns the sender's address, or nullopt when none was waiting.
    std::optional<std::string> Refuse();

private:
    PrintListener(int fd, PrintProtocol protocol, std::string address)
        : m_fd(fd), m_protocol(protocol), m_address(std::move(address)) {}
    // The next waiting connection's descriptor and sender, or -1.
    int TakeWaiting(std::string& peer);

    int m_fd;
    PrintProtocol m_protocol;
    std::string m_address;
};
