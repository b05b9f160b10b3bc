#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

// The decimal integer at the start of text, read the way the program has
// always read numbers typed by the user: leading blanks passed over, an
// optional sign, then digits up to the first other character; 0 when there
// is no digit there ("12abc" gives 12). A number beyond the 32-bit range
// gives the nearest limit.
constexpr int32_t LeadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > kLimit - 1 ? kLimit - 1 : value);
}
