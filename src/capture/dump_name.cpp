#include "capture/dump_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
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
    auto isOneOf = [](char c, const char* set) { return c != '\0' && std::strchr(set, c); };
    while (i < s.size() && isOneOf(s[i], "-+ #0"))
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
    if (i >= s.size() || !isOneOf(s[i], "diuoxX"))
        return std::nullopt;
    std::string conversion = "%" + s.substr(pos, i + 1 - pos);
    pos = i + 1;
    return conversion;
}

// Splits the pattern; nullopt when it is not usable as a format. A NUL
// byte (possible in a settings file) makes it unusable.
std::optional<std::vector<Piece>> ParsePattern(const std::string& s) {
    if (s.find('\0') != std::string::npos)
        return std::nullopt;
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

bool DumpPatternHasNumber(const std::string& pattern) {
    const auto pieces = ParsePattern(pattern);
    return pieces && pieces->size() > 1;
}

std::string NumberedDumpName(const std::string& pattern, int number) {
    // A file name cannot hold a NUL: the name ends there.
    const std::string usable = pattern.substr(0, pattern.find('\0'));
    const std::string name = FormatDumpName(usable, number);
    if (DumpPatternHasNumber(usable))
        return name;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= start)
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

std::optional<int> FreeDumpNumber(const std::string& pattern, int first, int tries) {
    int number = first;
    for (int tried = 0; tried < tries; ++tried, number = NextDumpNumber(number)) {
        std::error_code ec;
        if (!std::filesystem::exists(NumberedDumpName(pattern, number), ec) && !ec)
            return number;
    }
    return std::nullopt;
}

int NextDumpNumber(int number) {
    return number >= std::numeric_limits<int>::max() ? 1 : number + 1;
}
