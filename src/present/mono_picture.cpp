#include "present/mono_picture.h"

#include <algorithm>

#include "capture/screen_raster.h"

namespace {

// Fills the picture's rows from the store. The view paints raster column
// c at x = c - 1, so each picture row is the raster row shifted left by
// one bit, and only bytes 0..71 take part (x = 575 and beyond stay
// background). Bits past the picture's width are left clear.
void FillRows(const ScreenStore& screen, MonoPicture& picture) {
    const int rows = std::min(picture.height, kScreenRows);
    const int width = std::min(picture.width, kDrawnColumns);
    const int fullBytes = width / 8;
    const int tailBits = width % 8;
    const int outBytes = fullBytes + (tailBits ? 1 : 0);
    const uint8_t tailMask = static_cast<uint8_t>(0xFF00 >> tailBits);
    for (int r = 0; r < rows; ++r) {
        const ScreenRow& in = screen[static_cast<std::size_t>(r)];
        uint8_t* out = picture.Row(r);
        for (int k = 0; k < outBytes; ++k) {
            const uint8_t next = (k + 1 < kDrawnRowBytes) ? in[k + 1] : 0;
            out[k] = static_cast<uint8_t>((in[k] << 1) | (next >> 7));
        }
        if (tailBits)
            out[fullBytes] &= tailMask;
    }
}

int DrawableRows(uint32_t rows) {
    return static_cast<int>(std::min<uint32_t>(rows, kScreenRows));
}

} // namespace

MonoPicture RenderScreenBits(const RasterView& raster) {
    const int rows = DrawableRows(raster.rows);
    if (rows == 0)
        return {};
    MonoPicture picture = MakeMonoPicture(kDrawnColumns, rows);
    FillRows(raster.screen, picture);
    return picture;
}

MonoPicture RenderPictureBits(const RasterView& raster) {
    // A corrupt stream can make m_nWidth huge or negative: nothing lies
    // beyond the store's 800 columns, and an empty size gives 1 x 1.
    const int rows = DrawableRows(raster.rows);
    const int width = std::min(raster.width, kScreenMaxWidth);
    if (width <= 0 || rows <= 0)
        return MakeMonoPicture(1, 1);
    MonoPicture picture = MakeMonoPicture(width, rows);
    FillRows(raster.screen, picture);
    return picture;
}
