// libFuzzer target: the dump name pattern, as typed in the settings or on
// the command line. The input's first 4 bytes are the dump number (any
// int), the rest the pattern (NUL bytes included). Each pattern is
// formatted with that number and with another one; checked beyond "does not
// crash":
//  - a name is never more than the pattern, the home folder and one
//    formatted number long, and holds no NUL byte the pattern did not hold;
//  - the number changes the name only through a conversion: a pattern with
//    no "%", or with several "%" and no "%%", is used as literal text
//    (with "~/" standing for the home folder);
//  - a pattern whose only "%" begins a conversion that was expanded (the
//    two numbers give two names) keeps its text before the "%" and has no
//    "%" left in the name; one that was not expanded is literal text;
//  - a pattern holding a NUL byte is refused as a format: literal text;
//  - the name of an automatic save differs for two numbers and holds no
//    NUL byte;
//  - the date, time and address fields replace their tokens only: a
//    pattern without "{" gives the same name with them as without.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture/dump_name.h"

namespace {

constexpr const char* kHome = "/home/fuzz";
// A formatted number: width and precision of at most 3 digits each.
constexpr std::size_t kLongestNumber = 1100;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string WithHome(const std::string& text) {
    return text.rfind("~/", 0) == 0 ? kHome + text.substr(1) : text;
}

void CheckName(const std::string& pattern, const std::string& name) {
    Check(name.size() <= std::strlen(kHome) + pattern.size() + kLongestNumber);
    Check(std::count(name.begin(), name.end(), '\0') <=
          std::count(pattern.begin(), pattern.end(), '\0'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("HOME", kHome, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < sizeof(int))
        return 0;
    int number;
    std::memcpy(&number, data, sizeof number);
    const std::string pattern(reinterpret_cast<const char*>(data) + sizeof number,
                              size - sizeof number);

    const std::string name = FormatDumpName(pattern, number);
    const std::string other = FormatDumpName(pattern, number ^ 1);
    CheckName(pattern, name);
    CheckName(pattern, other);

    if (pattern.find('\0') != std::string::npos)
        Check(name == WithHome(pattern) && other == name);
    const DumpNameFields fields{"D", "T", "I"};
    const std::string filled = FormatDumpName(pattern, number, fields);
    CheckName(pattern, filled);
    if (pattern.find('{') == std::string::npos)
        Check(filled == name);
    const std::string numbered = NumberedDumpName(pattern, number);
    Check(numbered != NumberedDumpName(pattern, number ^ 1));
    Check(numbered.find('\0') == std::string::npos);

    const auto percents = std::count(pattern.begin(), pattern.end(), '%');
    const bool doubled = pattern.find("%%") != std::string::npos;
    if (percents == 0 || (percents > 1 && !doubled)) {
        Check(name == WithHome(pattern) && other == name);
    } else if (percents == 1 && pattern.find('\0') == std::string::npos) {
        // (A "%" with NUL bytes after it is held only to the rules above.)
        if (name == other) {
            Check(name == WithHome(pattern));
        } else {
            const std::string before = WithHome(pattern.substr(0, pattern.find('%')));
            Check(name.rfind(before, 0) == 0 && name.find('%') == std::string::npos);
        }
    }
    return 0;
}
