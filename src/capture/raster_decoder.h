#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/screen_raster.h"

// What a decode writes: the store and the members beside it.
struct RasterState {
    RasterStore& screen;
    uint32_t& rows; // only grows
    int32_t& width; // the picture's width in pixels, by each decoder's rule
    bool& newPage;  // set on a raster start or a form feed
};

// The classic decoder. Parses the whole printer stream from its first byte
// into the raster's first 500 rows of 100 bytes: ESC*r[digits]A starts a
// raster (row 0), ESC*b<n>W is a row of n data bytes, FF outside a sequence
// ends a page; everything else is skipped. rows never passes 500; width is
// 8 x the count of the last row command met.
void DecodeRaster(std::span<const uint8_t> stream, RasterState state);
