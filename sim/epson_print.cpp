#include "epson_print.h"

#include <initializer_list>

namespace {

void Append(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
}

void AppendCount(std::vector<uint8_t>& out, const std::vector<uint8_t>& command, int n) {
    out.insert(out.end(), command.begin(), command.end());
    Append(out, {n & 0xFF, n >> 8});
}

bool Black(const Bitmap& b, int x, int y) {
    return y < b.Height() && (b.Row(y)[x / 8] >> (7 - x % 8)) & 1;
}

// Column x of the band from row top as `bytes` bytes, the top dot the first
// byte's top bit; rows past the picture are blank.
void AppendColumn(std::vector<uint8_t>& out, const Bitmap& b, int x, int top, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (Black(b, x, top + 8 * k + bit))
                byte |= static_cast<uint8_t>(0x80 >> bit);
        out.push_back(byte);
    }
}

// Bands of 8 x bytes rows: each its command (counted in columns), its
// columns, then what ends the band.
std::vector<uint8_t> Bands(const Bitmap& b, const std::vector<uint8_t>& command, int bytes,
                           std::initializer_list<int> afterBand) {
    std::vector<uint8_t> out;
    const int rows = 8 * bytes;
    for (int top = 0; top < b.Height(); top += rows) {
        AppendCount(out, command, b.Width());
        for (int x = 0; x < b.Width(); ++x)
            AppendColumn(out, b, x, top, bytes);
        Append(out, afterBand);
    }
    return out;
}

// ESC . c=0 v h m=1 with the row's bytes.
void AppendRasterRow(std::vector<uint8_t>& out, const uint8_t* row, int width, int unit) {
    Append(out, {0x1B, '.', 0, unit, unit, 1, width & 0xFF, width >> 8});
    out.insert(out.end(), row, row + (width + 7) / 8);
}

} // namespace

std::vector<uint8_t> EpsonNinePin(const Bitmap& picture) {
    std::vector<uint8_t> out = Bands(picture, {0x1B, 'L'}, 1, {0x1B, 'J', 24, '\r'});
    Append(out, {'\f', 0x1B, '2', '\r', '\n'});
    return out;
}

std::vector<uint8_t> EpsonTwentyFourPin(const Bitmap& picture) {
    // Reset, line spacing 24/180 inch, tabs cleared, left margin 13
    // columns, a vertical tab at line 3 and down to it.
    std::vector<uint8_t> out = {0x1B, '@', 0x1B, '3',  24,  0x1B, 'B', 0,
                                0x1B, 'l', 13,   0x1B, 'B', 3,    0,   '\v'};
    const std::vector<uint8_t> bands = Bands(picture, {0x1B, '*', 39}, 3, {'\r', '\n'});
    out.insert(out.end(), bands.begin(), bands.end());
    out.push_back('\f');
    return out;
}

// Reset, graphics mode, the unit unit/3600 inch and a top margin of one
// inch.
static std::vector<uint8_t> EscP2Start(int unit) {
    const int inch = 3600 / unit;
    std::vector<uint8_t> out;
    Append(out, {0x1B, '@',  0x1B, '(', 'G', 1, 0, 1,           0x1B,      '(',  'U', 1,
                 0,    unit, 0x1B, '(', 'c', 4, 0, inch & 0xFF, inch >> 8, 0x08, 0x07});
    return out;
}

std::vector<uint8_t> EscP2Raster(const Bitmap& picture) {
    std::vector<uint8_t> out = EscP2Start(20);
    for (int y = 0; y < picture.Height(); ++y) {
        Append(out, {0x1B, '\\', 395 & 0xFF, 395 >> 8, 0x1B, 'r', 0});
        AppendRasterRow(out, picture.Row(y), picture.Width(), 20);
        Append(out, {'\r', 0x1B, '(', 'v', 2, 0, 1, 0});
    }
    Append(out, {'\f', 0x1B, '@'});
    return out;
}

std::vector<uint8_t> EscP2Colour(const Bitmap& picture, const Bitmap& trace, const Bitmap& marker) {
    std::vector<uint8_t> out = EscP2Start(10);
    const auto rowBytes = static_cast<std::size_t>(picture.RowBytes());
    static constexpr int kColours[4] = {4, 2, 1, 0}; // yellow, cyan, magenta, black
    std::vector<uint8_t> planes[4];
    for (int y = 0; y < picture.Height(); ++y) {
        for (auto& plane : planes)
            plane.assign(rowBytes, 0);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const uint8_t all = picture.Row(y)[i], blue = trace.Row(y)[i], red = marker.Row(y)[i];
            planes[0][i] = red;
            planes[1][i] = blue;
            planes[2][i] = static_cast<uint8_t>(blue | red);
            planes[3][i] = static_cast<uint8_t>(all & ~(blue | red));
        }
        for (int p = 0; p < 4; ++p) {
            Append(out, {0x1B, '\\', 790 & 0xFF, 790 >> 8, 0x1B, 'r', kColours[p]});
            AppendRasterRow(out, planes[p].data(), picture.Width(), 10);
            out.push_back('\r');
        }
        Append(out, {0x1B, '(', 'v', 2, 0, 1, 0});
    }
    Append(out, {'\f', 0x1B, '@'});
    return out;
}

std::vector<uint8_t> Dpu411(const Bitmap& picture) {
    std::vector<uint8_t> out = Bands(picture, {0x1B, '^', 1}, 2, {0x1B, 'J', 16, '\r'});
    for (int i = 0; i < 5; ++i)
        Append(out, {'\r', '\n'});
    return out;
}
