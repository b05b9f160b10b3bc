#pragma once

#include <cstdint>
#include <vector>

#include "options.h"

// The bytes of print number n as the options ask for it: an HP-GL plot, or
// a print in the options' language, compression and planes.
std::vector<uint8_t> PrintOf(const SimOptions& options, int printNumber);
