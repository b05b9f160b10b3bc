#pragma once

#include <string>

// The user's home folder as Qt and the shell know it: $HOME, or "/" when it
// is not set.
std::string HomeFolder();
