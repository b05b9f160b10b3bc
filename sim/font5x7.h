#pragma once

#include <array>
#include <cstdint>

// A 5 x 7 pixel font for the simulated display: upper-case letters, digits
// and a little punctuation. Each glyph is 7 rows of 5 bits, bit 4 leftmost.
using Glyph = std::array<uint8_t, 7>;

// The glyph of c (lower case drawn as upper case); a blank for characters
// the font does not have.
const Glyph& GlyphFor(char c);
