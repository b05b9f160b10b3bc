#pragma once

#include <optional>
#include <string>

// Where a LAN "++" adapter (Ethernet or WiFi) listens: the same adapter
// lines as a serial one, over TCP.
struct LanAddress {
    std::string host; // a name, an IPv4 address, or an IPv6 address without brackets
    int port = 0;

    // "HOST:PORT", with brackets around an IPv6 address: how messages name
    // the adapter.
    std::string Text() const;
};

// The port that LAN adapters use by convention.
inline constexpr int kDefaultLanPort = 1234;

// The LAN adapter a port setting names, or nullopt when it names a serial
// port. A name that begins with '/' is always a serial port, colons and
// all (/dev/serial/by-path/...). Otherwise these name a LAN adapter:
// "HOST:PORT", "[IPv6]:PORT" and "tcp://HOST[:PORT]" (port 1234 when left
// out; "tcp://[IPv6][:PORT]" for IPv6). A port outside 1..65535 or an
// empty host is not a LAN address.
std::optional<LanAddress> ParseLanAddress(const std::string& name);
