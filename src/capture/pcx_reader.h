#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "capture/dot_picture.h"

// PCX files (ZSoft PC Paintbrush), as oscilloscopes send them in place of
// printer data: a 128-byte header, then the rows, each row its planes one
// after another, run-length coded (a byte with its top two bits set repeats
// the next byte as many times as its low six bits say; any other byte stands
// for itself). Read here:
// - 1 bit a dot in 1 to 4 planes (mono, 8 and 16 colours) and 2 or 4 bits in
//   one plane, coloured by the header's 16-colour palette; a mono file whose
//   palette gives no two colours is black (0) on white (1);
// - 8 bits in one plane, coloured by the 256-colour palette after the rows
//   (grey when there is none);
// - 8 bits in three or four planes: red, green, blue (and an unused fourth).
// The header's resolution is taken as the dpi unless it is the picture's own
// size in dots (the screen mode, as many writers store it) or 0.

inline constexpr std::size_t kPcxHeaderBytes = 128;
inline constexpr std::size_t kPcxPaletteBytes = 769; // 0x0C, then 256 x RGB
inline constexpr uint8_t kPcxPaletteMark = 0x0C;

// The header at the start of bytes is a PCX header this reader takes.
bool IsPcx(std::span<const uint8_t> bytes);

// The bytes (one to four) may be the first of a PCX header: its mark (0x0A,
// which is also a line feed), a version, an encoding and a dot size.
bool MayBeginPcx(std::span<const uint8_t> first);

// What a PCX header says of the bytes after it: the bytes its rows make
// once expanded, whether they are run-length coded, and whether a
// 256-colour palette may follow them. nullopt for a header IsPcx does not
// take.
struct PcxExtent {
    uint64_t rowBytes;
    bool runLength;
    bool palette256;
};
std::optional<PcxExtent> ReadPcxExtent(std::span<const uint8_t> header);

// Where the PCX file that starts bytes ends: after the run-length bytes its
// rows need and, for 256 colours, the palette that follows them. nullopt
// while the bytes end first.
std::optional<std::size_t> PcxLength(std::span<const uint8_t> bytes);

// The picture; rows missing at the end of a cut-off file are paper, with a
// warning. A header IsPcx does not take gives an empty picture.
DecodedPrint DecodePcx(std::span<const uint8_t> bytes);
