#pragma once

#include <array>
#include <cstdint>

// The screen raster store: 500 rows of 100 bytes, row after row. Byte c of
// row r holds pixels 8c..8c+7; the most significant bit is the leftmost
// pixel; a set bit is black.
inline constexpr int kScreenRows = 500;
inline constexpr int kScreenRowBytes = 100;
inline constexpr int kScreenMaxWidth = kScreenRowBytes * 8; // 800 pixels
// The classic picture draws bytes 0..71 of each row: 576 columns.
inline constexpr int kDrawnRowBytes = 72;
inline constexpr int kDrawnColumns = kDrawnRowBytes * 8;

using ScreenRow = std::array<uint8_t, kScreenRowBytes>;
using ScreenStore = std::array<ScreenRow, kScreenRows>;

// A read-only look at a raster: the store, the rows decoded into it, the
// width of the last row command and which picture is drawn from them: the
// whole picture (raster column c at x = c, m_nWidth columns) or the classic
// one (576 columns, column c at x = c - 1).
struct RasterView {
    const ScreenStore& screen;
    uint32_t rows;
    int32_t width;
    bool classic = false;
};
