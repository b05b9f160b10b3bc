#include "present/raster_image.h"

#include <algorithm>
#include <cstring>

#include "app/zorvik_app.h"

namespace {

QImage MakeMono(int width, int height, QColor background) {
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({background.rgb(), qRgb(0, 0, 0)});
    image.fill(0);
    return image;
}

// Fills the image's rows from the store. The view paints raster column c
// at x = c - 1, so each picture row is the raster row shifted left by one
// bit, and only bytes 0..71 take part (x = 575 and beyond stay background).
// Bits past the picture's width are left clear.
void FillRows(const CZorvikApp& app, QImage& image) {
    const int rows = std::min(image.height(), kScreenRows);
    const int width = std::min(image.width(), kDrawnColumns);
    const int fullBytes = width / 8;
    const int tailBits = width % 8;
    const int outBytes = fullBytes + (tailBits ? 1 : 0);
    const uchar tailMask = static_cast<uchar>(0xFF00 >> tailBits);
    for (int r = 0; r < rows; ++r) {
        const ScreenRow& in = app.m_Screen[static_cast<std::size_t>(r)];
        uchar* out = image.scanLine(r);
        for (int k = 0; k < outBytes; ++k) {
            const uint8_t next = (k + 1 < kDrawnRowBytes) ? in[k + 1] : 0;
            out[k] = static_cast<uchar>((in[k] << 1) | (next >> 7));
        }
        if (tailBits)
            out[fullBytes] &= tailMask;
    }
}

} // namespace

QImage RenderScreen(const CZorvikApp& app, QColor background) {
    const int rows = static_cast<int>(std::min<uint32_t>(app.m_nRows, kScreenRows));
    if (rows == 0)
        return {};
    QImage image = MakeMono(kDrawnColumns, rows, background);
    FillRows(app, image);
    return image;
}

QImage RenderPicture(const CZorvikApp& app, QColor background) {
    // A corrupt stream can make m_nWidth huge or negative: nothing lies
    // beyond the store's 800 columns, and an empty size gives 1 x 1.
    const int rows = static_cast<int>(std::min<uint32_t>(app.m_nRows, kScreenRows));
    const int width = std::min(app.m_nWidth, kScreenMaxWidth);
    if (width <= 0 || rows <= 0)
        return MakeMono(1, 1, background);
    QImage image = MakeMono(width, rows, background);
    FillRows(app, image);
    return image;
}
