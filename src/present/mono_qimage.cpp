/*
 * Copies one-bit pictures between MonoPicture's packed rows and QImage's padded ones. The bits are
 * indices into two colours, so the colours travel beside them.
 */
#include "present/mono_qimage.h"

#include <cmath>
#include <cstring>

QImage ToQImage(const MonoPicture& picture) {
    if (picture.IsNull())
        return {};
    QImage image(picture.width, picture.height, QImage::Format_Mono);
    image.setColorTable({0xFF000000u | picture.colours[0], 0xFF000000u | picture.colours[1]});
    image.fill(0);
    // QImage pads each scan line to a multiple of four bytes, so the rows are copied one by one;
    // the fill above leaves the padding zero.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.Row(y), picture.stride);
    if (picture.dpi.Known()) {
        image.setDotsPerMeterX(static_cast<int>(std::lround(picture.dpi.horizontal / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(picture.dpi.vertical / 0.0254)));
    }
    return image;
}

MonoPicture ToMonoPicture(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage mono = image.format() == QImage::Format_Mono
                            ? image
                            : image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    MonoPicture picture = MakeMonoPicture(mono.width(), mono.height());
    for (int i = 0; i < 2; ++i)
        picture.colours[static_cast<std::size_t>(i)] =
            i < mono.colorCount() ? mono.color(i) & 0xFFFFFFu : 0x000000u;
    const int tailBits = mono.width() % 8;
    for (int y = 0; y < mono.height(); ++y) {
        uint8_t* row = picture.Row(y);
        std::memcpy(row, mono.constScanLine(y), picture.stride);
        // Width 10 leaves 2 bits in the last byte: 0xFF00 >> 2 cut to a byte is 0xC0, which clears
        // the six unused bits.
        if (tailBits)
            row[picture.stride - 1] &= static_cast<uint8_t>(0xFF00 >> tailBits);
    }
    return picture;
}
