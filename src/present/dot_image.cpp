/*
 * Converts dot pictures to and from QImage, 1-bit pictures and palette pictures. Row layout is
 * what the conversions turn on: Mono packs eight dots to a byte with the leftmost in the highest
 * bit, Indexed holds a byte a dot, and Rgb holds a 32-bit 0xRRGGBB word. QImage wants opaque alpha
 * in the top byte, so that byte is set on the way out and cleared on the way in. Null pictures
 * give empty results.
 */
#include "present/dot_image.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

int DotsPerMetre(int dpi) {
    // Rounded to the nearest whole number: 100 dpi is 3937.008 and gives 3937.
    return static_cast<int>(std::lround(dpi / 0.0254));
}

} // namespace

QImage DotImage(const DotPicture& p, uint32_t paper) {
    if (p.IsNull())
        return {};
    QImage image;
    switch (p.format) {
    case DotPicture::Format::Mono:
        image = QImage(p.width, p.height, QImage::Format_Mono);
        image.setColorTable({0xFF000000u | paper, qRgb(0, 0, 0)});
        // Copied row by row, because QImage pads its scan lines to 4 bytes and its step between
        // rows need not be p.stride.
        for (int y = 0; y < p.height; ++y)
            std::memcpy(image.scanLine(y), p.Row(y), p.stride);
        break;
    case DotPicture::Format::Indexed: {
        image = QImage(p.width, p.height, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (uint32_t c : p.palette)
            colours << (0xFF000000u | c);
        image.setColorTable(colours);
        for (int y = 0; y < p.height; ++y)
            std::memcpy(image.scanLine(y), p.Row(y), p.stride);
        break;
    }
    case DotPicture::Format::Rgb:
        image = QImage(p.width, p.height, QImage::Format_RGB32);
        for (int y = 0; y < p.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint32_t* row = p.RgbRow(y);
            for (int x = 0; x < p.width; ++x)
                line[x] = 0xFF000000u | row[x];
        }
        break;
    }
    if (p.dpi.Known()) {
        image.setDotsPerMeterX(DotsPerMetre(p.dpi.horizontal));
        image.setDotsPerMeterY(DotsPerMetre(p.dpi.vertical));
    }
    return image;
}

DotPicture DotsFromImage(const QImage& source, Dpi dpi) {
    if (source.isNull())
        return {};
    // A side beyond kMaxSide is cut, not scaled: the columns at the right and the rows at the
    // bottom are dropped.
    const int width = std::min(source.width(), DotPicture::kMaxSide);
    const int height = std::min(source.height(), DotPicture::kMaxSide);
    DotPicture picture;
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono ||
        source.format() == QImage::Format_MonoLSB) {
        // Indexed8 gives one byte a pixel, so the differing bit orders of Mono and MonoLSB no
        // longer matter below.
        const QImage indexed = source.convertToFormat(QImage::Format_Indexed8);
        std::vector<uint32_t> palette;
        for (QRgb c : indexed.colorTable()) {
            // Transparent entries are paper.
            const int a = qAlpha(c);
            // Blends a channel with white by its alpha: black at alpha 128 gives (0 + 255 * 127) /
            // 255 = 127, and at alpha 0 it gives 255.
            const auto blend = [&](int v) { return (v * a + 255 * (255 - a)) / 255; };
            palette.push_back(
                static_cast<uint32_t>(qRgb(blend(qRed(c)), blend(qGreen(c)), blend(qBlue(c)))) &
                0xFFFFFF);
        }
        picture = MakeIndexedDots(width, height, palette, dpi);
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.Row(y), indexed.constScanLine(y), static_cast<std::size_t>(width));
    } else {
        // Transparency laid on white paper.
        QImage rgb(source.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        {
            QImage argb = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < rgb.height(); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
                auto* to = reinterpret_cast<QRgb*>(rgb.scanLine(y));
                for (int x = 0; x < rgb.width(); ++x) {
                    const int a = qAlpha(from[x]);
                    // The channels are premultiplied, so adding 255 - a completes the blend with
                    // white. None exceeds a, so no sum passes 255: half-transparent red (128, 0,
                    // 0) at alpha 128 becomes (255, 127, 127).
                    to[x] = qRgb(qRed(from[x]) + 255 - a, qGreen(from[x]) + 255 - a,
                                 qBlue(from[x]) + 255 - a);
                }
            }
        }
        picture = MakeRgbDots(width, height, dpi);
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint32_t* row = picture.RgbRow(y);
            for (int x = 0; x < width; ++x)
                row[x] = line[x] & 0xFFFFFF;
        }
    }
    // Neither branch above makes a Mono picture, so a black and white image depends on this step
    // to become one.
    Simplify(picture);
    return picture;
}

MonoPicture MonoFromDots(const DotPicture& picture) {
    if (picture.IsNull())
        return {};
    MonoPicture out = MakeMonoPicture(picture.width, picture.height);
    // The bits are replaced as a whole, which relies on MonoPicture and a Mono DotPicture having
    // the same row layout.
    out.bits = picture.format == DotPicture::Format::Mono ? picture.dots : InkAsBlack(picture).dots;
    out.dpi = picture.dpi;
    return out;
}

DotPicture DotsFromMono(const MonoPicture& picture) {
    if (picture.IsNull())
        return {};
    DotPicture dots = MakeMonoDots(picture.width, picture.height, picture.dpi);
    dots.dots = picture.bits;
    return dots;
}

// The result is empty both for a null picture and for one with more than 256 colours.
std::optional<PalettePicture> PaletteFromDots(const DotPicture& p) {
    if (p.IsNull())
        return std::nullopt;
    PalettePicture out;
    out.width = p.width;
    out.height = p.height;
    out.dpi = p.dpi;
    out.indices.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    switch (p.format) {
    case DotPicture::Format::Mono:
        out.palette = {kPaperWhite, kInkBlack};
        // Unpacks bits to one index a byte: x = 10 reads byte 1 shifted right by 5.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                out.indices[static_cast<std::size_t>(y) * p.width + x] =
                    (p.Row(y)[x / 8] >> (7 - x % 8)) & 1;
        return out;
    case DotPicture::Format::Indexed:
        out.palette = p.palette;
        for (int y = 0; y < p.height; ++y)
            std::memcpy(out.indices.data() + static_cast<std::size_t>(y) * p.width, p.Row(y),
                        static_cast<std::size_t>(p.width));
        return out;
    case DotPicture::Format::Rgb: {
        std::unordered_map<uint32_t, uint8_t> index;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.RgbRow(y)[x];
                // The size is read before the insertion, so a new colour gets the count of those
                // before it: 0, then 1. For the 257th the cast wraps to 0, but the size check
                // returns before that index is used.
                auto [it, added] = index.try_emplace(c, static_cast<uint8_t>(index.size()));
                if (added) {
                    if (index.size() > 256)
                        return std::nullopt;
                    out.palette.push_back(c);
                }
                out.indices[static_cast<std::size_t>(y) * p.width + x] = it->second;
            }
        return out;
    }
    }
    // Reached only when format holds none of the three listed values.
    return std::nullopt;
}
