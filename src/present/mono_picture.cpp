#include "present/mono_picture.h"

#include <algorithm>
#include <cstring>

#include "capture/screen_raster.h"

namespace {

// The classic picture: raster column c at x = c - 1, so each picture row is
// the raster row shifted left by one bit, and only bytes 0..71 take part
// (x = 575 and beyond stay background).
void FillClassicRows(const ScreenStore& screen, MonoPicture& picture) {
    const int width = std::min(picture.width, kDrawnColumns);
    const int outBytes = (width + 7) / 8;
    for (int r = 0; r < picture.height; ++r) {
        const ScreenRow& in = screen[static_cast<std::size_t>(r)];
        uint8_t* out = picture.Row(r);
        for (int k = 0; k < outBytes; ++k) {
            const uint8_t next = (k + 1 < kDrawnRowBytes) ? in[k + 1] : 0;
            out[k] = static_cast<uint8_t>((in[k] << 1) | (next >> 7));
        }
    }
}

// The whole picture: raster column c at x = c, the row's bytes as stored.
void FillWholeRows(const ScreenStore& screen, MonoPicture& picture) {
    for (int r = 0; r < picture.height; ++r)
        std::memcpy(picture.Row(r), screen[static_cast<std::size_t>(r)].data(), picture.stride);
}

// Fills the picture's rows from the store by the raster's drawing rule;
// bits past the picture's width are left clear.
void FillRows(const RasterView& raster, MonoPicture& picture) {
    if (raster.classic)
        FillClassicRows(raster.screen, picture);
    else
        FillWholeRows(raster.screen, picture);
    const int tailBits = picture.width % 8;
    if (tailBits == 0)
        return;
    const uint8_t tailMask = static_cast<uint8_t>(0xFF00 >> tailBits);
    for (int r = 0; r < picture.height; ++r)
        picture.Row(r)[picture.stride - 1] &= tailMask;
}

int DrawableRows(uint32_t rows) {
    return static_cast<int>(std::min<uint32_t>(rows, kScreenRows));
}

// A corrupt stream can make m_nWidth huge or negative: nothing lies beyond
// the store's 800 columns, and an empty size gives 1 x 1.
bool IsEmpty(const RasterView& raster) {
    return raster.width <= 0 || DrawableRows(raster.rows) <= 0;
}

} // namespace

int PictureWidth(const RasterView& raster) {
    return IsEmpty(raster) ? 1 : std::min(raster.width, kScreenMaxWidth);
}

MonoPicture RenderScreenBits(const RasterView& raster) {
    const int rows = DrawableRows(raster.rows);
    if (rows == 0)
        return {};
    if (!raster.classic)
        return RenderPictureBits(raster);
    MonoPicture picture = MakeMonoPicture(kDrawnColumns, rows);
    FillRows(raster, picture);
    return picture;
}

MonoPicture RenderPictureBits(const RasterView& raster) {
    if (IsEmpty(raster))
        return MakeMonoPicture(1, 1);
    MonoPicture picture = MakeMonoPicture(PictureWidth(raster), DrawableRows(raster.rows));
    FillRows(raster, picture);
    return picture;
}
