#pragma once

#include <cstdint>
#include <vector>

#include "bitmap.h"

// The screen printed as the Epson family of printers takes it, the way the
// instruments of their day print to them: one printer dot a screen pixel.

// Epson 9-pin (ESC/P): bands of 8 rows as ESC L bit images (120 x 72 dpi),
// each fed by ESC J 24 (one band) and returned by CR; a form feed ends it.
std::vector<uint8_t> EpsonNinePin(const Bitmap& picture);

// Epson 24-pin (ESC/P): ESC @, line spacing 24/180 inch, a left margin and a
// vertical tab, then bands of 24 rows as ESC * 39 bit images (180 x 180 dpi)
// ended by CR LF; the last band is padded with blank rows.
std::vector<uint8_t> EpsonTwentyFourPin(const Bitmap& picture);

// Epson ESC/P2 raster graphics: graphics mode, units of 1/180 inch, a top
// margin, then each row as ESC . (raw, 180 dpi) after a move right, CR and a
// move down one row; FF and ESC @ end it.
std::vector<uint8_t> EscP2Raster(const Bitmap& picture);

// The same in colour, at 360 dpi: each row as four planes, yellow, cyan,
// magenta and black (ESC r), as an inkjet takes them. The trace is blue
// (cyan and magenta), the marker red (magenta and yellow), the rest black.
std::vector<uint8_t> EscP2Colour(const Bitmap& picture, const Bitmap& trace, const Bitmap& marker);

// The Seiko DPU-411 thermal printer: bands of 16 rows as ESC ^ 1 bit images
// of two bytes a column, each fed by ESC J 16 and returned by CR; five CR LF
// feed the paper out.
std::vector<uint8_t> Dpu411(const Bitmap& picture);
