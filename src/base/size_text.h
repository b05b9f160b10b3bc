#pragma once

#include <cstddef>
#include <string>

// A size limit as messages give it: "64 MiB" when it is a whole number of
// MiB, else "4000 bytes".
inline std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMib = std::size_t{1} << 20;
    if (bytes > 0 && bytes % kMib == 0)
        return std::to_string(bytes / kMib) + " MiB";
    return std::to_string(bytes) + " bytes";
}
