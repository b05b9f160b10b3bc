#pragma once

#include <chrono>
#include <optional>
#include <string>

// What a dump's name holds besides its number: the pattern's "{date}"
// ("2026-12-15"), "{time}" ("14-03-09", with no colons, which some file
// systems refuse) and "{id}" (the instrument's GPIB address). A field left
// empty leaves its token as written.
struct DumpNameFields {
    std::string date;
    std::string time;
    std::string id;

    // The fields of a dump captured at `when` (local time) from the
    // instrument at GPIB address `address`.
    static DumpNameFields At(std::chrono::system_clock::time_point when, int address);
};

// Formats the dump name pattern with the dump number. A pattern with exactly
// one integer conversion (flags, width and precision allowed; d i u o x X)
// is formatted with the number and "%%" gives a percent sign. Any other
// conversion, or more than one, is never expanded with arguments that are
// not there: such a pattern is used as literal text. "{date}", "{time}" and
// "{id}" take the fields' values either way, and a leading "~/" stands for
// the home folder.
std::string FormatDumpName(const std::string& pattern, int number,
                           const DumpNameFields& fields = {});

// How many number conversions the pattern has, as FormatDumpName reads it:
// none, its one usable number, more than one, or a conversion that takes
// no number ("%s", "%ld", a width past 999), which makes the pattern
// literal text.
enum class PatternNumbers { None, One, Several, Unusable };
PatternNumbers DumpPatternNumbers(const std::string& pattern);

// True when the pattern has its one usable number conversion.
bool DumpPatternHasNumber(const std::string& pattern);

// The name of dump number `number`: FormatDumpName, but a pattern without a
// usable number gets "-<number>" before its extension ("same.png" gives
// "same-2.png"), so that no two dumps share a name. A NUL ends the pattern.
std::string NumberedDumpName(const std::string& pattern, int number,
                             const DumpNameFields& fields = {});

// The first dump number from `first` on (counting as NextDumpNumber does)
// whose NumberedDumpName no file or folder has, so that a save never
// replaces an image; nullopt when `tries` numbers in a row are taken.
std::optional<int> FreeDumpNumber(const std::string& pattern, int first, int tries,
                                  const DumpNameFields& fields = {});

// The dump counter's next value: one more, wrapping from the largest
// number to 1.
int NextDumpNumber(int number);
