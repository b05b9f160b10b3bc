#pragma once

#include <cstdint>
#include <span>

#include "capture/raster_decoder.h"

// What the extended decoder tells its caller besides the raster.
struct ExtendedDecodeResult {
    // The first compression mode met that the decoder does not know (its
    // rows are cleared), or -1.
    int unknownMode = -1;
};

// Planes beyond this many in one row share the last plane's seed row, so
// the seeds stay small whatever a stream sends.
inline constexpr int kMaxSeedPlanes = 32;

// The extended decoder, the default: the classic grammar plus, after ESC*b
// and its digits,
// - M / m: the compression mode (0 raw, 1 run-length, 2 TIFF PackBits,
//   3 delta row), kept across raster starts; `m` goes on with the group;
// - Y / y: a vertical offset: the row index moves on by the number, the
//   rows passed over are cleared and the seed rows forgotten;
// - V: one colour plane of the current row; the row's pixels are the OR of
//   its planes, the W that follows being the last plane.
// A raw row (mode 0, no planes) writes its bytes and keeps the rest of the
// row, and width is 8 x its count. Other rows are their decompressed bytes
// with the rest of the row cleared, and width is 8 x the longest row since
// the last raster start (raw rows among them), since drivers trim the white
// at the end of a row. Each plane keeps its previous row as the seed of
// the delta row mode. Rows in an unknown mode are consumed and cleared.
// The store grows to the print, up to its caps; what lies beyond them is
// consumed and dropped.
ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state);
