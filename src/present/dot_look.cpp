/*
 * Changes a picture's dots for showing: ink to black, then the paper's aspect, then the turn. The
 * aspect and turn steps make a blank picture of the same form and copy dots into it one by one, or
 * by whole rows where the columns don't change. No colours are mixed on the way, so the palette
 * stays valid. A step with nothing to do hands its picture on as it came.
 */
#include "present/dot_look.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "capture/screen_raster.h"

namespace {

// A blank picture of the same form and palette, width x height.
DotPicture BlankLike(const DotPicture& picture, int width, int height, Dpi dpi) {
    switch (picture.format) {
    case DotPicture::Format::Mono:
        return MakeMonoDots(width, height, dpi);
    case DotPicture::Format::Indexed:
        return MakeIndexedDots(width, height, picture.palette, dpi);
    case DotPicture::Format::Rgb:
        break;
    }
    return MakeRgbDots(width, height, dpi);
}

bool MonoDot(const DotPicture& picture, int x, int y) {
    return (picture.Row(y)[x / 8] >> (7 - x % 8)) & 1;
}

// Copies dot (x, y) of from to (toX, toY) of to; both of one form.
void CopyDot(const DotPicture& from, int x, int y, DotPicture& to, int toX, int toY) {
    switch (from.format) {
    case DotPicture::Format::Mono:
        // Only set bits are written and none is cleared, so the target must start out blank.
        if (MonoDot(from, x, y))
            to.Row(toY)[toX / 8] |= static_cast<uint8_t>(0x80u >> (toX % 8));
        return;
    case DotPicture::Format::Indexed:
        to.Row(toY)[toX] = from.Row(y)[x];
        return;
    case DotPicture::Format::Rgb:
        to.RgbRow(toY)[toX] = from.RgbRow(y)[x];
        return;
    }
}

// Each place of a side of `to` dots takes the source place it falls in,
// when a side of `from` dots is stretched to it.
std::vector<int> Stretch(int from, int to) {
    // Stretching 2 places to 3 gives sources 0, 0, 1. The product is taken in 64 bits so that it
    // can't overflow int.
    std::vector<int> source(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i)
        source[static_cast<std::size_t>(i)] =
            std::min(from - 1, static_cast<int>(int64_t{i} * from / to));
    return source;
}

} // namespace

DotPicture TurnedDots(DotPicture picture, int rotation) {
    // The last else in the loop takes whatever is left as 270, so it relies on the value being
    // normalized here.
    rotation = NormalizedRotation(rotation);
    if (rotation == 0 || picture.IsNull())
        return picture;
    const int w = picture.width;
    const int h = picture.height;
    const bool across = rotation != 180;
    // A quarter turn swaps the sides, and the two dpi values must swap with them.
    DotPicture out = across
                         ? BlankLike(picture, h, w, {picture.dpi.vertical, picture.dpi.horizontal})
                         : BlankLike(picture, w, h, picture.dpi);
    for (int y = 0; y < h; ++y) {
        // The target is blank already, so a Mono row without ink needs no copying.
        if (picture.format == DotPicture::Format::Mono &&
            std::all_of(picture.Row(y), picture.Row(y) + picture.stride,
                        [](uint8_t b) { return b == 0; }))
            continue;
        for (int x = 0; x < w; ++x) {
            // In a picture 4 wide and 3 high, dot (0, 0) goes to (2, 0) at 90, to (3, 2) at 180
            // and to (0, 3) at 270.
            if (rotation == 90)
                CopyDot(picture, x, y, out, h - 1 - y, x);
            else if (rotation == 180)
                CopyDot(picture, x, y, out, w - 1 - x, h - 1 - y);
            else
                CopyDot(picture, x, y, out, y, w - 1 - x);
        }
    }
    return out;
}

DotPicture PrintedAspectDots(DotPicture picture) {
    const Dpi dpi = picture.dpi;
    // Unknown dpi must leave here, since scaled divides by it.
    if (picture.IsNull() || !dpi.Known() || dpi.horizontal == dpi.vertical)
        return picture;
    const int finer = std::max(dpi.horizontal, dpi.vertical);
    // Adding half the divisor rounds to the nearest: 5 dots at 100 dpi against a finer 150 give
    // (750 + 50) / 100 = 8. The finer axis divides by its own dpi and keeps its length, up to
    // kMaxSide.
    const auto scaled = [&](int side, int axisDpi) {
        return static_cast<int>(std::min<int64_t>(DotPicture::kMaxSide,
                                                  (int64_t{side} * finer + axisDpi / 2) / axisDpi));
    };
    const int width = scaled(picture.width, dpi.horizontal);
    const int height = scaled(picture.height, dpi.vertical);
    DotPicture out = BlankLike(picture, width, height, {finer, finer});
    const std::vector<int> columns = Stretch(picture.width, width);
    const std::vector<int> rows = Stretch(picture.height, height);
    for (int y = 0; y < height; ++y) {
        const int from = rows[static_cast<std::size_t>(y)];
        // With the width unchanged the columns map to themselves, and both pictures have the same
        // form, so whole rows can be copied.
        if (width == picture.width) {
            if (picture.format == DotPicture::Format::Rgb)
                std::copy_n(picture.RgbRow(from), width, out.RgbRow(y));
            else
                std::copy_n(picture.Row(from), picture.stride, out.Row(y));
            continue;
        }
        for (int x = 0; x < width; ++x)
            CopyDot(picture, columns[static_cast<std::size_t>(x)], from, out, x, y);
    }
    return out;
}

DotPicture LookedDots(DotPicture picture, const PictureLook& look) {
    if (look.monochrome && picture.IsColour())
        picture = InkAsBlack(picture);
    if (look.printedAspect)
        picture = PrintedAspectDots(std::move(picture));
    // The turn comes last, so it carries along the dpi that the aspect step set.
    return TurnedDots(std::move(picture), look.rotation);
}
