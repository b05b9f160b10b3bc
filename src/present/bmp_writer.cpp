/*
 * Builds a complete black-and-white style BMP, one bit a pixel, in memory: file header, info
 * header, two palette entries, then the rows from bottom to top. The sizes are worked out first
 * because the headers state them ahead of the data. An empty picture gives an error text instead.
 */
#include "present/bmp_writer.h"

#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
constexpr uint32_t kPaletteSize = 2 * 4;
constexpr int32_t kPixelsPerMeter = 3937; // 100 dots per inch, as Qt writes

// A resolution in pixels a metre: the print's dpi, else 100 dpi.
uint32_t PixelsPerMetre(int dpi) {
    // 300 dpi gives 300 / 0.0254 = 11811.02, rounded to 11811.
    return dpi > 0 ? static_cast<uint32_t>(std::lround(dpi / 0.0254)) : kPixelsPerMeter;
}

void PutLittleEndian(Bytes& out, uint32_t value, int bytes) {
    // The lowest byte goes first: 62 in four bytes is 3E 00 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

tl::expected<Bytes, std::string> EncodeMonoBmp(const MonoPicture& mono) {
    if (mono.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    // BMP rows fill whole groups of 4 bytes: a width of 32 takes 4 bytes, and 33 takes (33 + 31) /
    // 32 * 4 = 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(mono.width) + 31) / 32 * 4;
    const auto imageSize = static_cast<uint32_t>(rowBytes * static_cast<std::size_t>(mono.height));
    // The pixels start at 14 + 40 + 8 = 62, which holds only while exactly two palette entries are
    // written below.
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
    Bytes bmp = {'B', 'M'};
    bmp.reserve(offset + imageSize);
    PutLittleEndian(bmp, offset + imageSize, 4);
    PutLittleEndian(bmp, 0, 4); // reserved
    PutLittleEndian(bmp, offset, 4);
    PutLittleEndian(bmp, kInfoHeaderSize, 4);
    PutLittleEndian(bmp, static_cast<uint32_t>(mono.width), 4);
    PutLittleEndian(bmp, static_cast<uint32_t>(mono.height), 4); // positive: bottom-up
    PutLittleEndian(bmp, 1, 2);                                  // planes
    PutLittleEndian(bmp, 1, 2);                                  // bits per pixel
    PutLittleEndian(bmp, 0, 4);                                  // no compression
    PutLittleEndian(bmp, imageSize, 4);
    PutLittleEndian(bmp, PixelsPerMetre(mono.dpi.horizontal), 4);
    PutLittleEndian(bmp, PixelsPerMetre(mono.dpi.vertical), 4);
    PutLittleEndian(bmp, 2, 4); // colours used
    PutLittleEndian(bmp, 2, 4); // colours important
    for (const uint32_t rgb : mono.colours)
        PutLittleEndian(bmp, rgb & 0xFFFFFFu, 4); // blue, green, red, 0
    for (int y = mono.height - 1; y >= 0; --y) {
        bmp.insert(bmp.end(), mono.Row(y), mono.Row(y) + mono.stride);
        // Pads the row to rowBytes: a stride of 5 in a row of 8 adds 3 zeros. The stride must not
        // exceed rowBytes, or the count would wrap.
        bmp.insert(bmp.end(), rowBytes - mono.stride, 0);
    }
    return bmp;
}
