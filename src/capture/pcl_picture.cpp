/*
 * Turns the rows and planes a PCL raster decoder leaves in its stores into a dot picture.
 * DecodePcl starts from a clear store, runs the decoder and hands what it filled to PclPicture,
 * which clamps the size and then either copies the rows as one-bit dots or merges the colour
 * planes into palette indexes. Plane p supplies bit p of an index and the palette is built by the
 * same numbering, so the two must change together.
 */
#include "capture/pcl_picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "capture/dot_sheet.h"

namespace {

// The colour of a dot whose plane bits are index (plane p in bit p).
uint32_t PlaneColour(PclColourSpace space, unsigned index) {
    const auto channel = [&](unsigned bit) { return ((index >> bit) & 1u) ? 0xFFu : 0u; };
    switch (space) {
    case PclColourSpace::Rgb:
        return (channel(0) << 16) | (channel(1) << 8) | channel(2);
    case PclColourSpace::Cmy:
        // Inks take light away, so the mix is inverted: index 1 sets 0xFF0000 and comes out as
        // 0x00FFFF, cyan.
        return 0xFFFFFFu ^ ((channel(0) << 16) | (channel(1) << 8) | channel(2));
    case PclColourSpace::Kcmy:
        // Plane 0 is black and wins over the rest, so every odd index is black whatever its other
        // bits say.
        if (index & 1u)
            return kInkBlack;
        return 0xFFFFFFu ^ ((channel(1) << 16) | (channel(2) << 8) | channel(3));
    case PclColourSpace::Black:
        break;
    }
    return index ? kInkBlack : kPaperWhite;
}

DotPicture ColourPicture(int width, int height, const PclColourPlanes& colour, Dpi dpi) {
    const std::size_t planes = colour.planes.size();
    const unsigned count = colour.space == PclColourSpace::Kcmy ? 4 : 3;
    std::vector<uint32_t> palette;
    for (unsigned index = 0; index < (1u << count); ++index)
        palette.push_back(PlaneColour(colour.space, index));
    DotPicture picture = MakeIndexedDots(width, height, std::move(palette), dpi);
    const auto& spread = SpreadBits();
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* row = picture.Row(y);
        // Planes past count are ignored, as their bits would index beyond the palette; absent
        // planes leave their bit 0.
        for (std::size_t p = 0; p < std::min<std::size_t>(planes, count); ++p) {
            const RasterStore& store = colour.planes[p];
            if (y >= store.Rows())
                continue;
            const uint8_t* bits = store.Row(y);
            // One plane byte becomes eight index bytes, so stride / 8 keeps the eight-byte writes
            // inside the row.
            const std::size_t bytes =
                std::min(static_cast<std::size_t>(store.RowBytes()), picture.stride / 8);
            for (std::size_t b = 0; b < bytes; ++b) {
                if (bits[b] == 0)
                    continue;
                uint64_t dots;
                std::memcpy(&dots, row + 8 * b, 8);
                // The OR keeps the bits that earlier planes set in the same dots.
                dots |= spread[bits[b]] << p;
                std::memcpy(row + 8 * b, &dots, 8);
            }
            // The dots of a last byte the width cuts.
            if (bytes < static_cast<std::size_t>(store.RowBytes()) && picture.width % 8 != 0)
                for (int x = static_cast<int>(bytes) * 8; x < picture.width; ++x)
                    if ((bits[x / 8] >> (7 - x % 8)) & 1)
                        row[x] |= static_cast<uint8_t>(1u << p);
        }
    }
    Simplify(picture);
    return picture;
}

} // namespace

std::string UnknownModeWarning(int mode) {
    return "Rows in unknown compression mode " + std::to_string(mode) + " left blank";
}

DotPicture PclPicture(const RasterStore& screen, uint32_t rows, int32_t width,
                      const PclColourPlanes& colour, Dpi dpi) {
    // A negative width becomes 0 and so gives the empty picture below.
    const int w = std::clamp(width, 0, RasterStore::kMaxWidth);
    // The limit is applied while rows is still unsigned, so a huge count cannot turn negative in
    // the cast.
    const int h = static_cast<int>(std::min<uint32_t>(rows, RasterStore::kMaxRows));
    if (w == 0 || h == 0)
        return {};
    if (colour.space != PclColourSpace::Black && !colour.planes.empty())
        return ColourPicture(w, h, colour, dpi);
    DotPicture picture = MakeMonoDots(w, h, dpi);
    const std::size_t bytes = std::min(picture.stride, static_cast<std::size_t>(screen.RowBytes()));
    for (int y = 0; y < h && y < screen.Rows(); ++y) {
        std::memcpy(picture.Row(y), screen.Row(y), bytes);
        // Clears the bits beyond the width: for w = 13 the mask is 0xF8, which keeps five dots. A
        // shorter store row never reaches this byte.
        if (w % 8 != 0 && bytes == picture.stride)
            picture.Row(y)[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (w % 8));
    }
    return picture;
}

DecodedPrint DecodePcl(std::span<const uint8_t> bytes) {
    RasterStore screen;
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    PclColourPlanes colour;
    const ExtendedDecodeResult result =
        DecodeRasterExtended(bytes, RasterState{screen, rows, width, newPage}, &colour);
    DecodedPrint print;
    print.picture = PclPicture(screen, rows, width, colour, {result.resolution, result.resolution});
    // A negative mode means that no unknown one was met.
    if (result.unknownMode >= 0)
        print.warnings.push_back(UnknownModeWarning(result.unknownMode));
    return print;
}
