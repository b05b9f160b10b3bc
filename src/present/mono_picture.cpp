#include "present/mono_picture.h"

#include <algorithm>
#include <cstring>

#include "capture/screen_raster.h"

namespace {

// The classic picture: raster column c at x = c - 1, so each picture row is
// the raster row shifted left by one bit, and only bytes 0..71 take part
// (x = 575 and beyond stay background).
void FillClassicRows(const RasterStore& screen, MonoPicture& picture) {
    const int width = std::min(picture.width, kDrawnColumns);
    const int outBytes = (width + 7) / 8;
    for (int r = 0; r < picture.height; ++r) {
        const uint8_t* in = screen.Row(r);
        uint8_t* out = picture.Row(r);
        for (int k = 0; k < outBytes; ++k) {
            const uint8_t next = (k + 1 < kDrawnRowBytes) ? in[k + 1] : 0;
            out[k] = static_cast<uint8_t>((in[k] << 1) | (next >> 7));
        }
    }
}

// The whole picture: raster column c at x = c, the row's bytes as stored;
// columns beyond the store's rows are background.
void FillWholeRows(const RasterStore& screen, MonoPicture& picture) {
    const std::size_t bytes = std::min(picture.stride, static_cast<std::size_t>(screen.RowBytes()));
    for (int r = 0; r < picture.height; ++r)
        std::memcpy(picture.Row(r), screen.Row(r), bytes);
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

// The rows drawn: m_nRows, at most the classic 500 in the classic picture,
// and never more than the store holds.
int DrawableRows(const RasterView& raster) {
    const int cap = raster.classic ? kScreenRows : raster.screen.Rows();
    return static_cast<int>(std::min<uint32_t>(raster.rows, static_cast<uint32_t>(cap)));
}

// A corrupt stream can make m_nWidth huge or negative: nothing lies beyond
// the store's columns (800 in the classic picture), and an empty size gives
// 1 x 1.
bool IsEmpty(const RasterView& raster) {
    return raster.width <= 0 || DrawableRows(raster) <= 0;
}

int UnturnedWidth(const RasterView& raster) {
    if (IsEmpty(raster))
        return 1;
    return std::min(raster.width, raster.classic ? kScreenMaxWidth : RasterStore::kMaxWidth);
}

bool Bit(const MonoPicture& picture, int x, int y) {
    return (picture.Row(y)[x / 8] >> (7 - x % 8)) & 1;
}

void SetBit(MonoPicture& picture, int x, int y) {
    picture.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// The picture turned clockwise by 90, 180 or 270 degrees. Each black pixel
// is carried to its place, so a sparse picture costs little.
MonoPicture Turned(const MonoPicture& picture, int rotation) {
    if (rotation == 0 || picture.IsNull())
        return picture;
    const int w = picture.width;
    const int h = picture.height;
    MonoPicture out = rotation == 180 ? MakeMonoPicture(w, h) : MakeMonoPicture(h, w);
    out.colours = picture.colours;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.Row(y);
        for (std::size_t k = 0; k < picture.stride; ++k) {
            if (row[k] == 0)
                continue;
            for (int x = static_cast<int>(k) * 8; x < std::min(w, static_cast<int>(k) * 8 + 8);
                 ++x) {
                if (!Bit(picture, x, y))
                    continue;
                if (rotation == 90)
                    SetBit(out, h - 1 - y, x);
                else if (rotation == 180)
                    SetBit(out, w - 1 - x, h - 1 - y);
                else
                    SetBit(out, y, w - 1 - x);
            }
        }
    }
    return out;
}

MonoPicture Unturned(const RasterView& raster, int width) {
    MonoPicture picture = MakeMonoPicture(width, DrawableRows(raster));
    FillRows(raster, picture);
    return picture;
}

} // namespace

int PictureWidth(const RasterView& raster) {
    const int rotation = NormalizedRotation(raster.rotation);
    if (IsEmpty(raster) || rotation == 0 || rotation == 180)
        return UnturnedWidth(raster);
    return DrawableRows(raster);
}

MonoPicture RenderScreenBits(const RasterView& raster) {
    if (DrawableRows(raster) == 0)
        return {};
    if (!raster.classic)
        return RenderPictureBits(raster);
    return Turned(Unturned(raster, kDrawnColumns), NormalizedRotation(raster.rotation));
}

MonoPicture RenderPictureBits(const RasterView& raster) {
    if (IsEmpty(raster))
        return MakeMonoPicture(1, 1);
    return Turned(Unturned(raster, UnturnedWidth(raster)), NormalizedRotation(raster.rotation));
}
