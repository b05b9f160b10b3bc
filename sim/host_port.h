#pragma once

#include <stdexcept>
#include <string>
#include <utility>

// "host:port" or "[v6]:port" split in two; option names the command-line
// option the address came with, for the error.
inline std::pair<std::string, std::string> HostAndPort(const std::string& address,
                                                       const std::string& option) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
        throw std::runtime_error(option + " needs ADDRESS:PORT, not '" + address + "'");
    std::string host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return {host, address.substr(colon + 1)};
}
