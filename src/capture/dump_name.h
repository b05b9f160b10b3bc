#pragma once

#include <optional>
#include <string>

// Formats the dump name pattern with the dump number. A pattern with exactly
// one integer conversion (flags, width and precision allowed; d i u o x X)
// is formatted with the number and "%%" gives a percent sign. Any other
// conversion, or more than one, is never expanded with arguments that are
// not there: such a pattern is used as literal text. A leading "~/" stands
// for the home folder.
std::string FormatDumpName(const std::string& pattern, int number);

// True when the pattern has its one usable number conversion.
bool DumpPatternHasNumber(const std::string& pattern);

// The name of dump number `number`: FormatDumpName, but a pattern without a
// usable number gets "-<number>" before its extension ("same.png" gives
// "same-2.png"), so that no two dumps share a name. A NUL ends the pattern.
std::string NumberedDumpName(const std::string& pattern, int number);

// The first dump number from `first` on (counting as NextDumpNumber does)
// whose NumberedDumpName no file or folder has, so that a save never
// replaces an image; nullopt when `tries` numbers in a row are taken.
std::optional<int> FreeDumpNumber(const std::string& pattern, int first, int tries);

// The dump counter's next value: one more, wrapping from the largest
// number to 1.
int NextDumpNumber(int number);
