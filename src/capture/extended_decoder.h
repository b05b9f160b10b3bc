#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "capture/raster_decoder.h"

// What the extended decoder tells its caller besides the raster.
struct ExtendedDecodeResult {
    // The first compression mode met that the decoder does not know (its
    // rows are cleared), or -1.
    int unknownMode = -1;
    // The raster resolution ESC*t#R gave, in dots per inch; 0 when none.
    int resolution = 0;
};

// The colour spaces of a PCL raster (ESC*r#U): one plane of black, the
// printer's default; three planes red, green and blue, where no bit is
// black; three planes cyan, magenta and yellow, where no bit is white; four
// planes black, cyan, magenta and yellow.
enum class PclColourSpace : int8_t { Black = 1, Rgb = 3, Cmy = -3, Kcmy = -4 };

// The planes of a colour print, kept beside the store (which holds their
// OR) when the caller asks for them: plane p of row r is row r of planes[p],
// its bits as sent. Only rows decoded while a colour space is chosen are
// kept.
struct PclColourPlanes {
    PclColourSpace space = PclColourSpace::Black;
    std::vector<RasterStore> planes;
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
// Besides ESC*b and ESC*r#A it reads ESC*r#U (the colour space), ESC*t#R (the
// resolution) and ESC*v#W (Configure Image Data, whose bytes are consumed:
// three planes by plane, RGB or CMY, choose that colour space; instruments
// such as the Advantest R3273 send its six bytes as the ASCII digits
// "121111", which are read as the values they spell). Every ESC*r group ends
// at its first letter (B and C end the raster); another group after ESC* is
// skipped as far as the next b, r, t or v. While a colour space is chosen,
// every row is its planes (a W alone being plane 0), cleared past its end.
// A raw row (mode 0, no planes) writes its bytes and keeps the rest of the
// row, and width is 8 x its count. Other rows are their decompressed bytes
// with the rest of the row cleared, and width is 8 x the longest row since
// the last raster start (raw rows among them), since drivers trim the white
// at the end of a row. Each plane keeps its previous row as the seed of
// the delta row mode. Rows in an unknown mode are consumed and cleared.
// The store grows to the print, up to its caps; what lies beyond them is
// consumed and dropped.
// The width is held to the store's width (kMaxWidth) whatever a row's count
// says. colour, when given, receives the planes of a colour print.
ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state,
                                          PclColourPlanes* colour = nullptr);
