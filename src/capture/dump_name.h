#pragma once

#include <string>

// Formats the dump name pattern with the dump number. A pattern with exactly
// one integer conversion (flags, width and precision allowed; d i u o x X)
// is formatted with the number and "%%" gives a percent sign. Any other
// conversion, or more than one, is never expanded with arguments that are
// not there: such a pattern is used as literal text. A leading "~/" stands
// for the home folder.
std::string FormatDumpName(const std::string& pattern, int number);
