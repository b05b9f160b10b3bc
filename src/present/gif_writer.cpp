/*
 * Turns a picture into GIF bytes in memory through giflib, one palette index per pixel. Both
 * public encoders give Encode a size, a palette and a callback that fills one row. Encode checks
 * the limits, opens giflib on a byte vector, lets WriteFrame put the descriptors and then the rows
 * from top to bottom, and closes the encoder. The bytes are handed out only after that close has
 * succeeded; a giflib failure comes back as text.
 */
#include "present/gif_writer.h"

#include <algorithm>
#include <gif_lib.h>
#include <memory>
#include <vector>

namespace {

// giflib calls this for its output, with UserData holding the vector given to EGifOpen. The
// returned size tells it the whole block was taken; a smaller count would mean a failed write.
int AppendBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapDeleter>;

// Closes the encoder without looking at the result (the error path).
struct GifDeleter {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifDeleter>;

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF encoder error " + std::to_string(code);
}

MapPtr ColourMap(const std::vector<uint32_t>& palette) {
    // A GIF's colour table has a power of two entries, at most 256.
    std::vector<GifColorType> colours(2);
    // Doubling from 2 gives 2 entries for 1 colour, 8 for 5 and 256 for 200. Entries past the
    // palette stay zero, and no pixel needs them.
    while (colours.size() < palette.size())
        colours.resize(colours.size() * 2);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const uint32_t rgb = palette[i];
        colours[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                      static_cast<GifByteType>(rgb)};
    }
    return MapPtr(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
}

// One picture row as palette indices, most significant bit leftmost.
void UnpackRow(const uint8_t* bits, std::vector<GifPixelType>& line) {
    // Pixel x = 10 is in byte 1, shifted right by 5.
    for (std::size_t x = 0; x < line.size(); ++x)
        line[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
}

// Writes a width x height frame whose row y fillRow puts as palette
// indices into its line.
template <typename FillRow>
tl::expected<void, std::string> WriteFrame(GifFileType* gif, int width, int height,
                                           const std::vector<uint32_t>& palette, FillRow fillRow) {
    const MapPtr map = ColourMap(palette);
    // The map goes in as the global colour table, so the frame passes no table of its own. It is
    // not interlaced, which lets the rows follow in plain order.
    if (!map ||
        EGifPutScreenDesc(gif, width, height, map->BitsPerPixel, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_ERROR)
        return tl::unexpected(GifError(gif->Error));
    // One buffer serves all rows, so fillRow must set every index in it.
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        fillRow(y, line);
        if (EGifPutLine(gif, line.data(), width) == GIF_ERROR)
            return tl::unexpected(GifError(gif->Error));
    }
    return {};
}

template <typename FillRow>
tl::expected<std::vector<uint8_t>, std::string>
Encode(int width, int height, const std::vector<uint32_t>& palette, FillRow fillRow) {
    constexpr int kGifMaxSide = 65535;
    if (width <= 0 || height <= 0 || width > kGifMaxSide || height > kGifMaxSide ||
        palette.empty() || palette.size() > 256)
        return tl::unexpected<std::string>("the picture is empty or too large for a GIF");
    // Declared before gif so that it outlives it: closing on the error path can still append bytes
    // here.
    std::vector<uint8_t> out;
    int code = 0;
    GifPtr gif(EGifOpen(&out, AppendBytes, &code));
    if (!gif)
        return tl::unexpected(GifError(code));
    if (auto frame = WriteFrame(gif.get(), width, height, palette, fillRow); !frame)
        return tl::unexpected(std::move(frame.error()));
    // Closing writes the end of the file and can fail, so it is checked here. It also frees the
    // encoder, hence release(): the deleter would otherwise close it a second time.
    if (EGifCloseFile(gif.release(), &code) == GIF_ERROR)
        return tl::unexpected(GifError(code));
    return out;
}

} // namespace

tl::expected<std::vector<uint8_t>, std::string> EncodeGif(const MonoPicture& mono) {
    // The bit value is the palette index: 0 picks colours[0], 1 picks colours[1].
    const std::vector<uint32_t> palette(mono.colours.begin(), mono.colours.end());
    return Encode(mono.width, mono.height, palette,
                  [&](int y, std::vector<GifPixelType>& line) { UnpackRow(mono.Row(y), line); });
}

tl::expected<std::vector<uint8_t>, std::string> EncodePaletteGif(const PalettePicture& picture) {
    if (!picture.IsValid())
        return tl::unexpected<std::string>(
            "the picture is empty or its pixels do not match its size");
    const auto width = static_cast<std::size_t>(picture.width);
    return Encode(picture.width, picture.height, picture.palette,
                  [&](int y, std::vector<GifPixelType>& line) {
                      // Rows lie end to end without padding: at width 300, row 2 starts at index
                      // 600.
                      const uint8_t* row =
                          picture.indices.data() + static_cast<std::size_t>(y) * width;
                      std::copy(row, row + width, line.begin());
                  });
}
