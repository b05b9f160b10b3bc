#pragma once

#include <cstdint>

// The stroke font's raw table, generated at build time from the Hershey
// simplex Roman font (see stroke_font_table.cmake); read it through
// stroke_font.h.

// One glyph: its left and right edges and its points in kStrokeFontCoords
// (x, y pairs in font units, y down, the baseline at y = 9, the capitals'
// top at y = -12; the pair kStrokeFontPenUp lifts the pen).
struct StrokeFontEntry {
    int left;
    int right;
    int offset; // index of its first pair
    int points; // pairs, pen lifts included
};

inline constexpr int kStrokeFontGlyphs = 95; // " " to "~"
inline constexpr int kStrokeFontPenUp = -50;

extern const StrokeFontEntry kStrokeFontEntries[kStrokeFontGlyphs];
extern const int8_t kStrokeFontCoords[];
