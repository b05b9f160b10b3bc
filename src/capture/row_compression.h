#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The compression modes a raster row may be sent in (ESC*b<m>M), and a
// decoder and an encoder for each.
//
// - 0, raw: the bytes as they are.
// - 1, run-length: pairs (count, byte), each giving count + 1 copies of the
//   byte; a lone last byte is ignored.
// - 2, TIFF PackBits: a signed control byte c; 0..127 gives the next c + 1
//   bytes as they are, -127..-1 gives the next byte 1 - c times, -128
//   gives nothing.
// - 3, delta row: the row starts as a copy of the seed (the previous row of
//   the same plane); each command byte k replaces (k >> 5) + 1 bytes,
//   (k & 31) bytes after the end of the previous replacement (31 means
//   that following bytes are added to the offset until one below 255).
//   Replacing past the seed's end makes the row longer, with clear bytes
//   in any gap; no commands repeat the seed.
inline constexpr int kRowModeCount = 4;

// Whether the decoder knows mode.
inline bool IsKnownRowMode(int mode) {
    return mode >= 0 && mode < kRowModeCount;
}

// Decompresses one row sent in a known mode into out and returns the row's
// length. Bytes that would land past out's end are consumed and dropped, so
// the length is at most out.size(). seed is only read by the delta row mode
// and must not overlap out.
std::size_t DecompressRow(int mode, std::span<const uint8_t> data, std::span<const uint8_t> seed,
                          std::span<uint8_t> out);

// The bytes that send row in a known mode, given the seed the receiver
// holds, so that DecompressRow gives the row back. A delta row cannot make
// a row shorter than its seed: past row's end it clears the seed's bytes,
// so the row comes back padded with clear bytes to the seed's length.
std::vector<uint8_t> CompressRow(int mode, std::span<const uint8_t> row,
                                 std::span<const uint8_t> seed);
