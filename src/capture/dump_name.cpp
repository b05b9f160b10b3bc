/*
 * Builds dump file names from a pattern and looks for numbers whose names are still free.
 * ParsePattern alone judges a pattern: it splits it into literal text and at most one checked
 * integer conversion, and formatting and the public queries both rely on it, so they agree on
 * whether there is a number. Only checked conversions reach snprintf. Fields are filled in after
 * parsing, so a '%' inside a field value is not read as a conversion. NumberedDumpName adds a
 * number where the pattern has none, and FreeDumpNumber tries the resulting names against the file
 * system.
 */
#include "capture/dump_name.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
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
    // strchr also finds the terminating NUL of the set, so a NUL character has to be ruled out
    // first.
    auto isOneOf = [](char c, const char* set) { return c != '\0' && std::strchr(set, c); };
    while (i < s.size() && isOneOf(s[i], "-+ #0"))
        ++i;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i - from;
    };
    // Counts digits, not their value: "%999d" passes and "%1000d" does not. Leading zeros of a
    // width were already taken as flags.
    if (digits() > kMaxFieldDigits)
        return std::nullopt;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() > kMaxFieldDigits)
            return std::nullopt;
    }
    // A '*' width or a length modifier such as 'l' also ends here, since FormatNumber passes just
    // one int-sized argument.
    if (i >= s.size() || !isOneOf(s[i], "diuoxX"))
        return std::nullopt;
    // For "%08x", pos is at the '0' and i at the 'x', so three characters are taken. On failure
    // pos is left alone and the caller goes on with the text after the '%'.
    std::string conversion = "%" + s.substr(pos, i + 1 - pos);
    pos = i + 1;
    return conversion;
}

// Splits the pattern and counts its conversions; pieces is nullopt when it
// is not usable as a format. A NUL byte (possible in a settings file) makes
// it unusable.
struct ParsedPattern {
    std::optional<std::vector<Piece>> pieces;
    PatternNumbers numbers = PatternNumbers::None;
};

ParsedPattern ParsePattern(const std::string& s) {
    ParsedPattern parsed;
    // The last piece is always literal text, possibly empty, so characters can be appended to it:
    // "a%db" becomes "a", "%d", "b".
    std::vector<Piece> pieces(1);
    int conversions = 0;
    bool unusable = s.find('\0') != std::string::npos;
    for (std::size_t pos = 0; pos < s.size();) {
        const char ch = s[pos++];
        if (ch != '%') {
            pieces.back().text += ch;
        } else if (pos < s.size() && s[pos] == '%') {
            pieces.back().text += '%';
            ++pos;
        } else if (auto conversion = ReadConversion(s, pos)) {
            ++conversions;
            pieces.push_back({*conversion, true});
            pieces.emplace_back();
        } else {
            unusable = true;
        }
    }
    // Unusable outranks the count: "%d%s" is Unusable, not One. Several also leaves pieces empty,
    // so such a pattern is used literally.
    parsed.numbers = unusable           ? PatternNumbers::Unusable
                     : conversions > 1  ? PatternNumbers::Several
                     : conversions == 1 ? PatternNumbers::One
                                        : PatternNumbers::None;
    if (!unusable && conversions <= 1)
        parsed.pieces = std::move(pieces);
    return parsed;
}

// The text with each "{date}", "{time}" and "{id}" replaced by its field,
// unless that field is empty.
std::string FillFields(const std::string& text, const DumpNameFields& fields) {
    const std::pair<const char*, const std::string*> tokens[] = {
        {"{date}", &fields.date}, {"{time}", &fields.time}, {"{id}", &fields.id}};
    std::string filled;
    for (std::size_t pos = 0; pos < text.size();) {
        bool replaced = false;
        for (const auto& [token, value] : tokens) {
            const std::size_t length = std::strlen(token);
            // compare stops at the end of the text, so a token cut short there just fails to
            // match. Inserted values are not scanned again for tokens.
            if (!value->empty() && text.compare(pos, length, token) == 0) {
                filled += *value;
                pos += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            filled += text[pos++];
    }
    return filled;
}

std::string FormatNumber(const std::string& conversion, int number) {
    // Holds the longest result: a precision of 999 plus a "0x" prefix is 1001 characters and a
    // NUL.
    char buffer[1100];
    // u, o, x and X expect an unsigned argument, so the type passed follows the conversion letter.
    const char last = conversion.back();
    if (last == 'd' || last == 'i')
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), number);
    else
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<unsigned>(number));
    return buffer;
}

std::string ExpandHome(const std::string& name) {
    // Matches at position 0 only. Dropping just the '~' keeps the slash, so "~/a" becomes the home
    // folder followed by "/a".
    if (name.rfind("~/", 0) != 0)
        return name;
    return HomeFolder() + name.substr(1);
}

} // namespace

DumpNameFields DumpNameFields::At(std::chrono::system_clock::time_point when, int address) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32], time[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H-%M-%S", &local);
    return {date, time, std::to_string(address)};
}

std::string FormatDumpName(const std::string& pattern, int number, const DumpNameFields& fields) {
    const auto pieces = ParsePattern(pattern).pieces;
    // The raw pattern is used here, so even its "%%" stays as two characters.
    if (!pieces)
        return ExpandHome(FillFields(pattern, fields));
    std::string name;
    for (const Piece& piece : *pieces)
        name +=
            piece.conversion ? FormatNumber(piece.text, number) : FillFields(piece.text, fields);
    return ExpandHome(name);
}

PatternNumbers DumpPatternNumbers(const std::string& pattern) {
    return ParsePattern(pattern).numbers;
}

bool DumpPatternHasNumber(const std::string& pattern) {
    return DumpPatternNumbers(pattern) == PatternNumbers::One;
}

std::string NumberedDumpName(const std::string& pattern, int number, const DumpNameFields& fields) {
    // A file name cannot hold a NUL: the name ends there.
    const std::string usable = pattern.substr(0, pattern.find('\0'));
    std::string name = FormatDumpName(usable, number, fields);
    if (DumpPatternHasNumber(usable))
        return name;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.rfind('.');
    // A dot in a folder name or at the start of the file name begins no extension: "run.1/same"
    // gives "run.1/same-2" and ".same" gives ".same-2".
    if (dot == std::string::npos || dot <= start)
        dot = name.size();
    return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

std::optional<int> FreeDumpNumber(const std::string& pattern, int first, int tries,
                                  const DumpNameFields& fields) {
    int number = first;
    for (int tried = 0; tried < tries; ++tried, number = NextDumpNumber(number)) {
        std::error_code ec;
        // A name whose lookup fails counts as taken, so a folder that cannot be examined ends in
        // nullopt rather than a number wrongly called free.
        if (!std::filesystem::exists(NumberedDumpName(pattern, number, fields), ec) && !ec)
            return number;
    }
    return std::nullopt;
}

int NextDumpNumber(int number) {
    // Tested before adding, because overflowing a signed int is undefined.
    return number >= std::numeric_limits<int>::max() ? 1 : number + 1;
}
