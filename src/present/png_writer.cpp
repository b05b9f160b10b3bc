#include "present/png_writer.h"

#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

#include "present/dot_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutBigEndian32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

constexpr uint8_t kPaletteColours = 3;
constexpr uint8_t kTrueColour = 2;

Bytes Header(int width, int height, uint8_t bits, uint8_t colourType = kPaletteColours) {
    Bytes ihdr;
    PutBigEndian32(ihdr, static_cast<uint32_t>(width));
    PutBigEndian32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {bits, colourType, 0, 0, 0}); // deflate, no filter, no interlace
    return ihdr;
}

template <typename Colours> Bytes Palette(const Colours& colours) {
    Bytes plte;
    for (const uint32_t rgb : colours)
        plte.insert(plte.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb)});
    return plte;
}

// The rows as PNG wants them: a filter byte (none) and the row's bits,
// most significant bit leftmost as in the picture.
Bytes RawRows(const MonoPicture& mono) {
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(mono.height) * (mono.stride + 1));
    for (int y = 0; y < mono.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), mono.Row(y), mono.Row(y) + mono.stride);
    }
    return raw;
}

// The pHYs chunk of a picture whose dots are square at a known dpi: PNG
// states a resolution in pixels a metre.
void PutResolution(Bytes& out, Dpi dpi) {
    if (!dpi.Known() || dpi.horizontal != dpi.vertical)
        return;
    const auto perMetre = static_cast<uint32_t>(dpi.horizontal / 0.0254 + 0.5);
    Bytes phys;
    PutBigEndian32(phys, perMetre);
    PutBigEndian32(phys, perMetre);
    phys.push_back(1); // the unit is the metre
    PutChunk(out, "pHYs", phys);
}

constexpr const char* kDeflateFailed = "zlib could not compress the picture";

bool Deflate(const Bytes& raw, Bytes& out, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    out.resize(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// An RGB picture as 8-bit true colour.
tl::expected<Bytes, std::string> EncodeRgbPng(const DotPicture& picture) {
    const auto width = static_cast<std::size_t>(picture.width);
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(picture.height) * (3 * width + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const uint32_t* row = picture.RgbRow(y);
        for (std::size_t x = 0; x < width; ++x)
            raw.insert(raw.end(),
                       {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                        static_cast<uint8_t>(row[x])});
    }
    Bytes idat;
    if (!Deflate(raw, idat, Z_BEST_SPEED))
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(picture.width, picture.height, 8, kTrueColour));
    PutResolution(png, picture.dpi);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

tl::expected<Bytes, std::string> EncodeMonoPng(const MonoPicture& mono) {
    if (mono.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    Bytes idat;
    if (!Deflate(RawRows(mono), idat))
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(mono.width, mono.height, 1));
    PutChunk(png, "PLTE", Palette(mono.colours));
    PutResolution(png, mono.dpi);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

tl::expected<Bytes, std::string> EncodePalettePng(const PalettePicture& picture) {
    if (!picture.IsValid())
        return tl::unexpected<std::string>(
            "the picture is empty or its pixels do not match its size");
    const auto width = static_cast<std::size_t>(picture.width);
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(picture.height) * (width + 1));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const auto row = picture.indices.begin() + static_cast<std::ptrdiff_t>(width * y);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(width));
    }
    Bytes idat;
    if (!Deflate(raw, idat, Z_BEST_SPEED))
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(picture.width, picture.height, 8));
    PutChunk(png, "PLTE", Palette(picture.palette));
    PutResolution(png, picture.dpi);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

tl::expected<Bytes, std::string> EncodeDotsPng(const DotPicture& picture) {
    if (picture.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    if (!picture.IsColour())
        return EncodeMonoPng(MonoFromDots(picture));
    if (const std::optional<PalettePicture> palette = PaletteFromDots(picture))
        return EncodePalettePng(*palette);
    return EncodeRgbPng(picture);
}
