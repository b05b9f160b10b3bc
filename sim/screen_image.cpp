/*
 * Encodes a one-bit picture, where a set bit is ink, as a BMP, PCX, TIFF or EPS file in memory,
 * and wraps bytes in a length-prefixed block. The formats differ in what a bit means and in row
 * order: BMP and TIFF keep the bits and declare 0 as white, while PCX and EPS get them inverted.
 * BMP goes bottom row first, the others top first. Header sizes and offsets are worked out before
 * the pixels are appended, so fields and constants must change together.
 */
#include "screen_image.h"

#include <cstdio>
#include <string>

namespace {

// Low byte first whatever the host's order: 0x1234 goes out as 34 12. Higher bits are dropped,
// which Put32 relies on for its two halves.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void Append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// One TIFF directory entry: a tag, its type (3 SHORT, 4 LONG, 5 RATIONAL),
// a count of one, its value or the offset of it.
void Entry(std::vector<uint8_t>& out, uint32_t tag, uint32_t type, uint32_t value) {
    Put16(out, tag);
    Put16(out, type);
    Put32(out, 1);
    // A SHORT belongs in the first two bytes of this four-byte field; low byte first, a 32-bit
    // write puts it there, so both types share the call. An entry is 12 bytes.
    Put32(out, value);
}

} // namespace

std::vector<uint8_t> BmpFile(const Bitmap& picture) {
    // File header, info header and two palette entries: 62 bytes, which is also the offset of the
    // pixels.
    constexpr uint32_t kHeaders = 14 + 40 + 2 * 4;
    // BMP rows are padded to a multiple of 4 bytes: 576 pixels take 72, 577 would take 76.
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
    // The field is in pixels per metre: 72 / 0.0254 is about 2835.
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 2); // colours used
    Put32(out, 2);
    Put32(out, 0x00FFFFFF); // index 0: white background
    Put32(out, 0x00000000); // index 1: black ink
    // A positive height in the header means the bottom row comes first.
    for (int y = picture.Height() - 1; y >= 0; --y) {
        const uint8_t* row = picture.Row(y);
        out.insert(out.end(), row, row + picture.RowBytes());
        out.resize(out.size() + stride - static_cast<uint32_t>(picture.RowBytes()), 0);
    }
    return out;
}

// The header is "#", the number of digits in the length, then the length: 1234 bytes start with
// "#41234". The digit count must itself be one digit, so the form holds up to 999999999 bytes. The
// newline at the end is not counted.
std::vector<uint8_t> DefiniteBlock(const std::vector<uint8_t>& bytes) {
    const std::string length = std::to_string(bytes.size());
    const std::string header = "#" + std::to_string(length.size()) + length;
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.push_back('\n');
    return out;
}

std::vector<uint8_t> PcxFile(const Bitmap& picture) {
    // PCX wants an even number of bytes a line, so 73 would become 74.
    const int lineBytes = (picture.RowBytes() + 1) / 2 * 2;
    // The header is 128 bytes; fields not set below stay 0.
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A; // ZSoft
    out[1] = 5;    // version 3.0
    out[2] = 1;    // run-length coded
    out[3] = 1;    // bits a pixel
    // These are the last column and row, not the size: a width of 576 is stored as 575, bytes 3F
    // 02.
    out[8] = static_cast<uint8_t>((picture.Width() - 1) & 0xFF);
    out[9] = static_cast<uint8_t>((picture.Width() - 1) >> 8);
    out[10] = static_cast<uint8_t>((picture.Height() - 1) & 0xFF);
    out[11] = static_cast<uint8_t>((picture.Height() - 1) >> 8);
    out[12] = out[14] = 72;             // dpi
    out[19] = out[20] = out[21] = 0xFF; // palette: 0 black, 1 white
    out[65] = 1;                        // one plane
    out[66] = static_cast<uint8_t>(lineBytes & 0xFF);
    out[67] = static_cast<uint8_t>(lineBytes >> 8);
    out[68] = 1; // colour or black and white
    std::vector<uint8_t> line(static_cast<std::size_t>(lineBytes));
    for (int y = 0; y < picture.Height(); ++y) {
        // Inverted because the palette has 0 as black; the padding byte is 0xFF so that it shows
        // white.
        for (int i = 0; i < lineBytes; ++i)
            line[static_cast<std::size_t>(i)] =
                i < picture.RowBytes() ? static_cast<uint8_t>(~picture.Row(y)[i]) : 0xFF;
        // Runs stay within a line and stop at 63, as the count has six bits: 72 bytes of FF become
        // FF FF C9 FF.
        for (std::size_t at = 0; at < line.size();) {
            std::size_t run = 1;
            while (at + run < line.size() && run < 63 && line[at + run] == line[at])
                ++run;
            // A byte with both top bits set would be read as a count, so even a single C5 goes out
            // as C1 C5, while a single 12 goes as it is.
            if (run > 1 || (line[at] & 0xC0) == 0xC0)
                out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(line[at]);
            at += run;
        }
    }
    return out;
}

std::vector<uint8_t> TiffFile(const Bitmap& picture) {
    // Must equal the number of Entry calls below, since the offsets build on it: the resolutions
    // start at 8 + 2 + 132 + 4 = 146 and the pixels at 162. TIFF also wants the entries in
    // ascending tag order.
    constexpr uint32_t kEntries = 11;
    constexpr uint32_t kDirectory = 8;
    constexpr uint32_t kRationals = kDirectory + 2 + 12 * kEntries + 4;
    constexpr uint32_t kPixels = kRationals + 16;
    const uint32_t bytes = static_cast<uint32_t>(picture.RowBytes() * picture.Height());
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put32(out, kDirectory);
    Put16(out, kEntries);
    Entry(out, 256, 4, static_cast<uint32_t>(picture.Width()));  // width
    Entry(out, 257, 4, static_cast<uint32_t>(picture.Height())); // length
    Entry(out, 258, 3, 1);                                       // bits a sample
    Entry(out, 259, 3, 1);                                       // no compression
    Entry(out, 262, 3, 0);                                       // white is zero
    Entry(out, 273, 4, kPixels);                                 // the strip
    Entry(out, 277, 3, 1);                                       // samples a pixel
    Entry(out, 278, 4, static_cast<uint32_t>(picture.Height())); // rows in the strip
    Entry(out, 279, 4, bytes);                                   // its bytes
    Entry(out, 282, 5, kRationals);                              // 72 / 1 dpi across
    Entry(out, 283, 5, kRationals + 8);                          // and down
    Put32(out, 0);                                               // no further directory
    // The two resolutions, 8 bytes each, fill the 16 bytes between kRationals and kPixels.
    for (int i = 0; i < 2; ++i) {
        Put32(out, 72);
        Put32(out, 1);
    }
    for (int y = 0; y < picture.Height(); ++y)
        out.insert(out.end(), picture.Row(y), picture.Row(y) + picture.RowBytes());
    return out;
}

std::vector<uint8_t> EpsFile(const Bitmap& picture) {
    // At 150 pixels an inch and 72 points an inch, 576 x 400 pixels come to 276.48 x 192 points.
    // Adding 0.99 before the cast rounds the bounding box up, to 277 x 192.
    const double points = 72.0 / 150.0;
    const double width = picture.Width() * points, height = picture.Height() * points;
    char header[512];
    // The scale stretches the unit square to the picture's size, and the matrix with its negative
    // height flips the image, as the data comes top row first. Each doubled percent sign prints as
    // one.
    std::snprintf(header, sizeof header,
                  "%%!PS-Adobe-3.0 EPSF-3.0\n"
                  "%%%%Title: ZORVIK-SIM screen\n"
                  "%%%%Creator: zorvik-sim\n"
                  "%%%%BoundingBox: 0 0 %d %d\n"
                  "%%%%HiResBoundingBox: 0 0 %.2f %.2f\n"
                  "%%%%EndComments\n"
                  "gsave\n"
                  "%.2f %.2f scale\n"
                  "/row %d string def\n"
                  "%d %d 1 [%d 0 0 -%d 0 %d] { currentfile row readhexstring pop } image\n",
                  static_cast<int>(width + 0.99), static_cast<int>(height + 0.99), width, height,
                  width, height, picture.RowBytes(), picture.Width(), picture.Height(),
                  picture.Width(), picture.Height(), picture.Height());
    std::vector<uint8_t> out;
    Append(out, header);
    static constexpr char kHex[] = "0123456789abcdef";
    for (int y = 0; y < picture.Height(); ++y) {
        // The image operator takes 1 as white: the ink's bits inverted.
        for (int i = 0; i < picture.RowBytes(); ++i) {
            // The complement is computed as an int, so the cast brings it back to 8 bits before
            // the shift indexes kHex.
            const auto byte = static_cast<uint8_t>(~picture.Row(y)[i]);
            out.push_back(static_cast<uint8_t>(kHex[byte >> 4]));
            out.push_back(static_cast<uint8_t>(kHex[byte & 15]));
        }
        out.push_back('\n');
    }
    // Plain text, not a format string, so %% stays as two percent signs.
    Append(out, "grestore\nshowpage\n%%EOF\n");
    return out;
}
