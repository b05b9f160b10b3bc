/*
 * Makes blank dot pictures in three storage forms, reads single dots from them and reduces them to
 * a smaller form. The Make functions start from Blank, which clamps the size, and then allocate
 * for the clamped sides. Simplify drops unused palette entries, gathers the remaining colours in
 * Shades, and passes a picture of only black and white to InkAsBlack, which packs it through
 * MonoFrom.
 */
#include "capture/dot_picture.h"

#include <algorithm>
#include <array>

namespace {

int ClampSide(int side) {
    return std::clamp(side, 0, DotPicture::kMaxSide);
}

// Leaves stride and storage empty. A caller must size them from the clamped picture.width and
// picture.height, not from its own arguments, or rows and storage would disagree.
DotPicture Blank(DotPicture::Format format, int width, int height, Dpi dpi) {
    DotPicture picture;
    picture.format = format;
    picture.width = ClampSide(width);
    picture.height = ClampSide(height);
    picture.dpi = dpi;
    return picture;
}

// Which of black, white and other colours a set of colours holds.
struct Shades {
    bool black = false;
    bool white = false;
    bool other = false;

    void Add(uint32_t colour) {
        // The top byte is no part of the colour: 0xFF000000 counts as black.
        colour &= 0xFFFFFF;
        black |= colour == kInkBlack;
        white |= colour == kPaperWhite;
        other |= colour != kInkBlack && colour != kPaperWhite;
    }
};

// A Mono picture of the same size whose ink is where inked(row, x) says of
// the dots of `row`, the picture's row y as rowOf(y) gives it; packed eight
// dots a byte.
template <class RowOf, class Inked>
DotPicture MonoFrom(const DotPicture& from, RowOf rowOf, Inked inked) {
    DotPicture mono = MakeMonoDots(from.width, from.height, from.dpi);
    for (int y = 0; y < mono.height; ++y) {
        const auto* row = rowOf(y);
        uint8_t* out = mono.Row(y);
        for (int x0 = 0; x0 < mono.width; x0 += 8) {
            // A row's last byte may hold fewer than eight dots. At width 10 the second byte takes
            // n = 2, and the shift by 6 below moves them to the top bits and leaves the padding
            // clear.
            const int n = std::min(8, mono.width - x0);
            unsigned byte = 0;
            for (int k = 0; k < n; ++k)
                byte = byte << 1 | (inked(row, x0 + k) ? 1u : 0u);
            out[x0 / 8] = static_cast<uint8_t>(byte << (8 - n));
        }
    }
    return mono;
}

// Renumbers the used entries without gaps: if the dots use only 1 and 3, these become 0 and 1.
// Entries of equal colour are not merged.
void CompactPalette(DotPicture& picture) {
    std::array<bool, 256> used{};
    for (uint8_t index : picture.dots)
        used[index] = true;
    std::array<uint8_t, 256> remap{};
    std::vector<uint32_t> palette;
    for (std::size_t i = 0; i < picture.palette.size(); ++i)
        if (used[i]) {
            remap[i] = static_cast<uint8_t>(palette.size());
            palette.push_back(picture.palette[i] & 0xFFFFFF);
        }
    // An index past the palette shows as black (its colour is unknown).
    for (std::size_t i = picture.palette.size(); i < used.size(); ++i)
        if (used[i]) {
            remap[i] = static_cast<uint8_t>(palette.size());
            palette.push_back(kInkBlack);
        }
    for (uint8_t& index : picture.dots)
        index = remap[index];
    picture.palette = std::move(palette);
}

} // namespace

uint32_t DotPicture::Colour(int x, int y) const {
    switch (format) {
    case Format::Mono:
        // Dot 10 is bit 5 of byte 1.
        return (Row(y)[x / 8] >> (7 - x % 8)) & 1 ? kInkBlack : kPaperWhite;
    case Format::Indexed: {
        const uint8_t index = Row(y)[x];
        return index < palette.size() ? palette[index] & 0xFFFFFF : kInkBlack;
    }
    case Format::Rgb:
        return RgbRow(y)[x] & 0xFFFFFF;
    }
    return kPaperWhite;
}

bool DotPicture::Inked(int x, int y) const {
    // Colour indexes the row unchecked, so this test has to come first.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    return Colour(x, y) != kPaperWhite;
}

DotPicture MakeMonoDots(int width, int height, Dpi dpi) {
    DotPicture picture = Blank(DotPicture::Format::Mono, width, height, dpi);
    picture.stride = static_cast<std::size_t>(picture.width + 7) / 8;
    picture.dots.assign(picture.stride * static_cast<std::size_t>(picture.height), 0);
    return picture;
}

DotPicture MakeIndexedDots(int width, int height, std::vector<uint32_t> palette, Dpi dpi) {
    DotPicture picture = Blank(DotPicture::Format::Indexed, width, height, dpi);
    picture.stride = static_cast<std::size_t>(picture.width);
    picture.dots.assign(picture.stride * static_cast<std::size_t>(picture.height), 0);
    // A dot's index is one byte, so entries past 256 could not be reached.
    palette.resize(std::min<std::size_t>(palette.size(), 256));
    picture.palette = std::move(palette);
    return picture;
}

DotPicture MakeRgbDots(int width, int height, Dpi dpi) {
    DotPicture picture = Blank(DotPicture::Format::Rgb, width, height, dpi);
    // Zero would be black here, unlike in the other forms, so the dots are filled with white.
    picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height, kPaperWhite);
    return picture;
}

void Simplify(DotPicture& picture) {
    Shades shades;
    if (picture.format == DotPicture::Format::Indexed) {
        // This comes before the colours are gathered; otherwise a palette colour that no dot uses
        // would keep the picture Indexed.
        CompactPalette(picture);
        for (uint32_t colour : picture.palette)
            shades.Add(colour);
    } else if (picture.format == DotPicture::Format::Rgb) {
        for (uint32_t colour : picture.rgb) {
            shades.Add(colour);
            if (shades.other)
                break;
        }
    } else {
        return;
    }
    // With only black and white left, turning all ink black changes no dot's colour. A picture
    // without dots also ends up here and becomes Mono.
    if (!shades.other)
        picture = InkAsBlack(picture);
}

DotPicture InkAsBlack(const DotPicture& picture) {
    switch (picture.format) {
    case DotPicture::Format::Mono:
        return picture;
    case DotPicture::Format::Indexed: {
        std::array<bool, 256> ink{};
        // An index past the palette counts as ink, in step with Colour, which gives black for it.
        for (std::size_t i = 0; i < ink.size(); ++i)
            ink[i] = i >= picture.palette.size() || (picture.palette[i] & 0xFFFFFF) != kPaperWhite;
        return MonoFrom(
            picture, [&](int y) { return picture.Row(y); },
            [&](const uint8_t* row, int x) { return ink[row[x]]; });
    }
    case DotPicture::Format::Rgb:
        return MonoFrom(
            picture, [&](int y) { return picture.RgbRow(y); },
            [](const uint32_t* row, int x) { return (row[x] & 0xFFFFFF) != kPaperWhite; });
    }
    return picture;
}
