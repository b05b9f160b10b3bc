#include "present/gif_writer.h"

#include <gif_lib.h>
#include <memory>
#include <vector>

namespace {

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

MapPtr TwoColourMap(const MonoPicture& mono) {
    GifColorType colours[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        const uint32_t rgb = mono.colours[i];
        colours[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                      static_cast<GifByteType>(rgb)};
    }
    return MapPtr(GifMakeMapObject(2, colours));
}

// One picture row as palette indices, most significant bit leftmost.
void UnpackRow(const uint8_t* bits, std::vector<GifPixelType>& line) {
    for (std::size_t x = 0; x < line.size(); ++x)
        line[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
}

bool WriteFrame(GifFileType* gif, const MonoPicture& mono, std::string& error) {
    const MapPtr map = TwoColourMap(mono);
    if (!map || EGifPutScreenDesc(gif, mono.width, mono.height, 1, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, mono.width, mono.height, false, nullptr) == GIF_ERROR) {
        error = GifError(gif->Error);
        return false;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(mono.width));
    for (int y = 0; y < mono.height; ++y) {
        UnpackRow(mono.Row(y), line);
        if (EGifPutLine(gif, line.data(), mono.width) == GIF_ERROR) {
            error = GifError(gif->Error);
            return false;
        }
    }
    return true;
}

} // namespace

bool EncodeGif(const MonoPicture& mono, std::vector<uint8_t>& out, std::string& error) {
    constexpr int kGifMaxSide = 65535;
    if (mono.IsNull() || mono.width > kGifMaxSide || mono.height > kGifMaxSide) {
        error = "the picture is empty or too large for a GIF";
        return false;
    }
    out.clear();
    int code = 0;
    GifPtr gif(EGifOpen(&out, AppendBytes, &code));
    if (!gif) {
        error = GifError(code);
        return false;
    }
    if (!WriteFrame(gif.get(), mono, error))
        return false;
    if (EGifCloseFile(gif.release(), &code) == GIF_ERROR) {
        error = GifError(code);
        return false;
    }
    return true;
}
