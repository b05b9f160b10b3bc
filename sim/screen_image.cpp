#include "screen_image.h"

#include <string>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

std::vector<uint8_t> BmpFile(const Bitmap& picture) {
    constexpr uint32_t kHeaders = 14 + 40 + 2 * 4;
    const uint32_t stride = static_cast<uint32_t>((picture.Width() + 31) / 32 * 4);
    const uint32_t pixels = stride * static_cast<uint32_t>(picture.Height());
    std::vector<uint8_t> out;
    out.reserve(kHeaders + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kHeaders + pixels);
    Put32(out, 0);
    Put32(out, kHeaders);
    Put32(out, 40); // BITMAPINFOHEADER
    Put32(out, static_cast<uint32_t>(picture.Width()));
    Put32(out, static_cast<uint32_t>(picture.Height()));
    Put16(out, 1); // planes
    Put16(out, 1); // bits per pixel
    Put32(out, 0); // no compression
    Put32(out, pixels);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 2); // colours used
    Put32(out, 2);
    Put32(out, 0x00FFFFFF); // index 0: white background
    Put32(out, 0x00000000); // index 1: black ink
    for (int y = picture.Height() - 1; y >= 0; --y) {
        const uint8_t* row = picture.Row(y);
        out.insert(out.end(), row, row + picture.RowBytes());
        out.resize(out.size() + stride - static_cast<uint32_t>(picture.RowBytes()), 0);
    }
    return out;
}

std::vector<uint8_t> DefiniteBlock(const std::vector<uint8_t>& bytes) {
    const std::string length = std::to_string(bytes.size());
    const std::string header = "#" + std::to_string(length.size()) + length;
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back('\n');
    return out;
}
