/*
 * Decides whether a port setting names a LAN adapter and splits it into host and port.
 * ParseLanAddress rules out serial paths and picks the default port, HostAndPort separates the two
 * parts, and PortNumber checks the digits. A part that does not fit gives nullopt, which callers
 * read as a serial port.
 */
#include "link/lan_address.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kScheme = "tcp://";

std::optional<int> PortNumber(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character it cannot use, so the end check rejects "80a"; an
    // empty text, as in "host:", fails with an error.
    if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// "host:port", "[v6]:port", or with a default port also "host" and "[v6]".
std::optional<LanAddress> HostAndPort(std::string_view text, std::optional<int> defaultPort) {
    std::string_view host = text;
    std::string_view port;
    bool hasPort = false;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // For "[fe80::1]:1234" close is 8, so the 7 characters "fe80::1" remain.
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        hasPort = !rest.empty();
        port = hasPort ? rest.substr(1) : rest;
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        hasPort = true;
        // An IPv6 address needs its brackets to tell it from the port.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    if (host.empty() || host.find_first_of("/ ") != std::string_view::npos)
        return std::nullopt;
    const std::optional<int> number = hasPort ? PortNumber(port) : defaultPort;
    if (!number)
        return std::nullopt;
    return LanAddress{std::string(host), *number};
}

} // namespace

std::string LanAddress::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<LanAddress> ParseLanAddress(const std::string& name) {
    const std::string_view text = name;
    if (text.empty() || text.starts_with('/'))
        return std::nullopt;
    if (text.starts_with(kScheme))
        return HostAndPort(text.substr(kScheme.size()), kDefaultLanPort);
    // Without the scheme a port is required, so a bare "ttyUSB0" stays a serial port.
    return HostAndPort(text, std::nullopt);
}
