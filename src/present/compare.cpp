/*
 * Lays two pictures over each other pixel by pixel and counts where their ink agrees. Both are
 * first brought to ARGB32 at the first picture's size, so one x and y means the same place in
 * each. A pixel pair then passes the ink test twice and gives one palette index and at most one
 * count.
 */
#include "present/compare.h"

#include <algorithm>

namespace {

// These values are positions in the palette given to MakeIndexedDots below, so the two orders must
// change together.
enum Index : uint8_t { kPaper, kOnlyFirst, kOnlySecond, kShared };

// A channel this far below white makes a pixel ink.
constexpr int kInkChannel = 160;

} // namespace

bool IsInk(QRgb pixel) {
    // The smallest channel decides: yellow (255, 255, 0) has 0 and is ink, light grey (200, 200,
    // 200) stays paper.
    return qAlpha(pixel) >= 128 &&
           std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < kInkChannel;
}

PictureComparison ComparePictures(const QImage& first, const QImage& second) {
    PictureComparison result;
    // A null picture leaves both sizes unset and the counts at 0.
    if (first.isNull() || second.isNull())
        return result;
    result.firstSize = first.size();
    result.secondSize = second.size();
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    // Reduced by averaging, so thin strokes of a larger second keep their
    // place; enlarged as blocks.
    const QImage b =
        (second.size() == first.size()
             ? second
             : second.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
            .convertToFormat(QImage::Format_ARGB32);
    DotPicture& overlay = result.overlay;
    overlay = MakeIndexedDots(a.width(), a.height(),
                              {kPaperColour, kOnlyFirstColour, kOnlySecondColour, kSharedColour});
    for (int y = 0; y < overlay.height; ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        uint8_t* out = overlay.Row(y);
        for (int x = 0; x < overlay.width; ++x) {
            const bool inkA = IsInk(rowA[x]);
            const bool inkB = IsInk(rowB[x]);
            out[x] = inkA && inkB ? kShared : inkA ? kOnlyFirst : inkB ? kOnlySecond : kPaper;
            result.shared += inkA && inkB;
            result.onlyFirst += inkA && !inkB;
            result.onlySecond += inkB && !inkA;
        }
    }
    return result;
}
