#include "capture/dump_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "base/home_folder.h"

namespace {

// Widths and precisions above this are refused, so a pattern cannot make a
// name of millions of characters.
constexpr int kMaxFieldDigits = 3;

// One piece of a parsed pattern: literal text, or the integer conversion.
struct Piece {
    std::string text;
    bool conversion = false;
};

// Reads the conversion that starts after a '%' at pos; returns its conversion
// ("%08x") and advances pos, or nullopt when it is not an integer conversion.
std::optional<std::string> ReadConversion(const std::string& s, std::size_t& pos) {
    std::size_t i = pos;
    while (i < s.size() && std::strchr("-+ #0", s[i]))
        ++i;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i - from;
    };
    if (digits() > kMaxFieldDigits)
        return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() > kMaxFieldDigits)
            return std::nullopt;
    }
    if (i >= s.size() || !std::strchr("diuoxX", s[i]))
        return std::nullopt;
    std::string conversion = "%" + s.substr(pos, i + 1 - pos);
    pos = i + 1;
    return conversion;
}

// Splits the pattern; nullopt when it is not usable as a format.
std::optional<std::vector<Piece>> ParsePattern(const std::string& s) {
    std::vector<Piece> pieces(1);
    int conversions = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const char ch = s[pos++];
        if (ch != '%') {
            pieces.back().text += ch;
        } else if (pos < s.size() && s[pos] == '%') {
            pieces.back().text += '%';
            ++pos;
        } else {
            auto conversion = ReadConversion(s, pos);
            if (!conversion || ++conversions > 1)
                return std::nullopt;
            pieces.push_back({*conversion, true});
            pieces.emplace_back();
        }
    }
    return pieces;
}

std::string FormatNumber(const std::string& conversion, int number) {
    char buffer[1100];
    const char last = conversion.back();
    if (last == 'd' || last == 'i')
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), number);
    else
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<unsigned>(number));
    return buffer;
}

std::string ExpandHome(const std::string& name) {
    if (name.rfind("~/", 0) != 0)
        return name;
    return HomeFolder() + name.substr(1);
}

} // namespace

std::string FormatDumpName(const std::string& pattern, int number) {
    const auto pieces = ParsePattern(pattern);
    if (!pieces)
        return ExpandHome(pattern);
    std::string name;
    for (const Piece& piece : *pieces)
        name += piece.conversion ? FormatNumber(piece.text, number) : piece.text;
    return ExpandHome(name);
}
