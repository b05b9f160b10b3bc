#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/dot_picture.h"
#include "capture/screen_raster.h"

// The screen's picture as plain bits, for the writers that need no Qt:
// rows of `stride` bytes, the most significant bit leftmost, 1 for a black
// pixel (colours[1]) and 0 for the background (colours[0]); the bits past
// the width in each row's last byte are clear. dpi is the printer's, when
// the print says it: the writers that have a place for it keep it.
struct MonoPicture {
    int width = 0;
    int height = 0;
    std::size_t stride = 0; // (width + 7) / 8
    std::vector<uint8_t> bits;
    std::array<uint32_t, 2> colours = {0xFFFFFF, 0x000000}; // 0xRRGGBB
    Dpi dpi;

    bool IsNull() const { return width <= 0 || height <= 0; }
    const uint8_t* Row(int y) const { return bits.data() + static_cast<std::size_t>(y) * stride; }
    uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
};

// An all-background picture of width x height.
inline MonoPicture MakeMonoPicture(int width, int height) {
    MonoPicture picture;
    picture.width = width;
    picture.height = height;
    picture.stride = static_cast<std::size_t>(width + 7) / 8;
    picture.bits.assign(picture.stride * static_cast<std::size_t>(height), 0);
    return picture;
}

// The drawing rules of the picture, rows below m_nRows:
// - the whole picture (the default): raster column c at x = c, for every
//   column of m_nWidth, up to the store's 8192 columns and rows;
// - the classic picture (raster.classic): at most 500 rows, bytes 0..71 of
//   each row, raster column c at x = c - 1, so column 0 is never shown and
//   x = 575 is always background.
// Either is then turned clockwise by raster.rotation.

// What the view paints: the picture (the classic one at kDrawnColumns
// wide, whatever m_nWidth says); a null picture (0 x 0) when there are
// no rows.
MonoPicture RenderScreenBits(const RasterView& raster);

// m_nWidth x m_nRows, the picture the clipboard, the export and printing
// use: 1 x 1 background when either size is 0 or less. In the classic
// picture the width is capped at 800 and the columns beyond the drawn 575
// are background.
MonoPicture RenderPictureBits(const RasterView& raster);

// The width RenderPictureBits gives, without drawing it.
int PictureWidth(const RasterView& raster);
