#pragma once

#include <string>
#include <vector>

// What is wrong with a dump name pattern, one sentence each, for the
// Settings dialog to show below the pattern: a number missing, more than
// one, a conversion that takes no number, or an extension that names no
// image format (then no dump would ever be saved). Empty when nothing is.
std::vector<std::string> DumpPatternWarnings(const std::string& pattern);
