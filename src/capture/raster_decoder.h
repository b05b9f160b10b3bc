#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/screen_raster.h"

// What a decode writes: the store and the members beside it.
struct RasterState {
    RasterStore& screen;
    uint32_t& rows; // only grows
    int32_t& width; // 8 x the count of the last row command met
    bool& newPage;  // set on a raster start or a form feed
};

// The classic decoder. Parses the whole printer stream from its first byte
// into the raster's first 500 rows of 100 bytes: ESC*r[digits]A starts a
// raster (row 0), ESC*b<n>W is a row of n data bytes, FF outside a sequence
// ends a page; everything else is skipped. rows never passes 500; width is
// 8 x the count of the last row command met.
void DecodeRaster(std::span<const uint8_t> stream, RasterState state);

// What the extended decoder tells its caller besides the raster.
struct ExtendedDecodeResult {
    // The first compression mode met that the decoder does not know (its
    // rows are cleared), or -1.
    int unknownMode = -1;
};

// The extended decoder, the default: the classic grammar plus compression
// modes (ESC*b<m>M: 0 raw, 1 run-length, 2 TIFF PackBits, 3 delta row),
// vertical offsets (ESC*b<n>Y), colour planes ORed into one row
// (ESC*b<n>V ... ESC*b<n>W) and `m`/`y` chaining inside one group. The
// store grows to the print, up to its caps. width is 8 x the last row's
// count for raw rows, and 8 x the longest decompressed row since the last
// raster start for compressed rows and rows with planes.
ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state);
