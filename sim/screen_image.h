#pragma once

#include <cstdint>
#include <vector>

#include "bitmap.h"

// The screen as the image files instruments write in place of printer
// data.

// The picture as a 1-bit BMP file, as instruments that answer a screen
// query send it: a two-colour palette (white background, black ink), rows
// bottom-up, each padded to 4 bytes.
std::vector<uint8_t> BmpFile(const Bitmap& picture);

// A PCX file: 1 bit a pixel, run-length coded, palette entry 0 black and 1
// white (as the Tektronix scopes write it, so a set bit is white), rows
// padded to an even number of bytes.
std::vector<uint8_t> PcxFile(const Bitmap& picture);

// A TIFF file, little-endian: one strip of uncompressed 1-bit rows, white
// is zero, at 72 dpi.
std::vector<uint8_t> TiffFile(const Bitmap& picture);

// An EPS file that draws the screen with the image operator, its bounding
// box sized so that at 150 dpi each screen pixel is one dot (0.48 point);
// rows as hexadecimal text.
std::vector<uint8_t> EpsFile(const Bitmap& picture);

// The bytes as an IEEE 488.2 definite-length block: "#", the number of
// length digits, the length, the bytes, and a line feed.
std::vector<uint8_t> DefiniteBlock(const std::vector<uint8_t>& bytes);
