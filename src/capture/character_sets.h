#pragma once

#include <cstdint>

// The 7470A's character sets (CS, CA): the standard set 0 is ASCII; the
// others put national letters and signs in some of ASCII's places, and
// sets 7 and 8 hold other letters in all of them. Labels are drawn in a
// stroke font of the ASCII characters, so a character of another set is
// drawn when it is one of those, and as a box (kBoxGlyph) otherwise.

// Whether the plotter has character set n.
bool IsCharacterSet(int set);

// What a label byte (0x20..0xFF) draws in a set: the ASCII character, or
// kBoxGlyph for one the font does not hold.
char SetGlyph(int set, uint8_t byte);
