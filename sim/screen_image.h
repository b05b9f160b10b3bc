#pragma once

#include <cstdint>
#include <vector>

#include "bitmap.h"

// The picture as a 1-bit BMP file, as instruments that answer a screen
// query send it: a two-colour palette (white background, black ink), rows
// bottom-up, each padded to 4 bytes.
std::vector<uint8_t> BmpFile(const Bitmap& picture);

// The bytes as an IEEE 488.2 definite-length block: "#", the number of
// length digits, the length, the bytes, and a line feed.
std::vector<uint8_t> DefiniteBlock(const std::vector<uint8_t>& bytes);
