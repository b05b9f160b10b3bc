#pragma once

#include <cstdint>
#include <vector>

#include "bitmap.h"
#include "trace_levels.h"

// The simulated spectrum analyser's display: 576 x 400 pixels, printed as
// 72-byte raster rows.
inline constexpr int kScreenWidth = 576;
inline constexpr int kScreenHeight = 400;

// The display at print number n (from 1): frame, graticule, annotations and
// a noisy trace whose peak moves from print to print, so that successive
// prints differ. The same n always gives the same picture.
Bitmap DrawScreen(int printNumber);

// The same display with the parts a colour print shows in their own colours
// drawn apart as well: `all` is DrawScreen's picture, `trace` the trace and
// `marker` the peak marker (their pixels are in `all` too).
struct ScreenLayers {
    Bitmap all;
    Bitmap trace;
    Bitmap marker;
};
ScreenLayers DrawScreenLayers(int printNumber);

// How the rows of a print are sent: the compression mode (0 raw, 1
// run-length, 2 PackBits, 3 delta row) and the number of planes.
struct RasterFormat {
    int compress = 0;
    int planes = 1;
};

// A picture as the instrument prints it: raster start ESC*rA, one row
// command ESC*b<n>W with its n bytes per pixel row, and a form feed. In
// another format the mode is set first (ESC*b<m>M) and each row is sent
// compressed; with planes (announced with ESC*r-<planes>U) each row is
// ESC*b<n>V for all planes but the last, then ESC*b<n>W, the picture's ink
// dealt among them so that their OR is the picture.
std::vector<uint8_t> RasterStream(const Bitmap& picture, RasterFormat format = {});

// The bytes of print number n.
std::vector<uint8_t> PrintBytes(int printNumber, RasterFormat format = {});
