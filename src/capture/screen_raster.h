#pragma once

#include <cstdint>

#include "capture/raster_store.h"

// The classic raster: 500 rows of 100 bytes, of which the classic picture
// draws bytes 0..71 of each row, 576 columns.
inline constexpr int kScreenRows = RasterStore::kClassicRows;
inline constexpr int kScreenRowBytes = RasterStore::kClassicRowBytes;
inline constexpr int kScreenMaxWidth = kScreenRowBytes * 8; // 800 pixels
inline constexpr int kDrawnRowBytes = 72;
inline constexpr int kDrawnColumns = kDrawnRowBytes * 8;

// A read-only look at a raster: the store, the rows decoded into it, the
// width the decoder gives (m_nWidth), which picture is drawn from them, and
// the turn applied to that picture.
// - The whole picture (the default): raster column c at x = c, m_nWidth x
//   m_nRows at its own size, up to the store's caps.
// - The classic picture: 576 columns, column c at x = c - 1, at most 500
//   rows (and the written 800-column cap on m_nWidth where it is used).
// - rotation: 0, 90, 180 or 270 degrees clockwise, applied to the picture
//   drawn (the view, the clipboard, printing, export and the saves).
struct RasterView {
    const RasterStore& screen;
    uint32_t rows;
    int32_t width;
    bool classic = false;
    int rotation = 0;
};

// A stored or given turn as one of 0, 90, 180 and 270: other multiples of
// 90 are brought into that range, and anything else is no turn.
inline int NormalizedRotation(int degrees) {
    if (degrees % 90 != 0)
        return 0;
    return (degrees % 360 + 360) % 360;
}
