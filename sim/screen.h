#pragma once

#include <cstdint>
#include <vector>

#include "bitmap.h"

// The simulated spectrum analyser's display: 576 x 400 pixels, printed as
// 72-byte raster rows.
inline constexpr int kScreenWidth = 576;
inline constexpr int kScreenHeight = 400;

// The display at print number n (from 1): frame, graticule, annotations and
// a noisy trace whose peak moves from print to print, so that successive
// prints differ. The same n always gives the same picture.
Bitmap DrawScreen(int printNumber);

// A picture as the instrument prints it: raster start ESC*rA, one row
// command ESC*b<n>W with its n bytes per pixel row, and a form feed.
std::vector<uint8_t> RasterStream(const Bitmap& picture);

// The bytes of print number n.
std::vector<uint8_t> PrintBytes(int printNumber);
