#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

#include "capture/dot_picture.h"

// Two pictures laid over each other, as before and after plots are
// compared: ink only the first has in one colour, ink only the second has
// in another, ink both share in black, paper white. The second is scaled
// to the first's size when the two differ.

inline constexpr uint32_t kPaperColour = kPaperWhite;
inline constexpr uint32_t kOnlyFirstColour = 0xD00000;  // red
inline constexpr uint32_t kOnlySecondColour = 0x0060FF; // blue
inline constexpr uint32_t kSharedColour = kInkBlack;

struct PictureComparison {
    // An indexed picture on the palette paper, only first, only second,
    // shared (indices 0..3), the first's size.
    DotPicture overlay;
    QSize firstSize;
    QSize secondSize; // before it was scaled
    // How many pixels hold ink of the first only, of the second only, of both.
    std::size_t onlyFirst = 0;
    std::size_t onlySecond = 0;
    std::size_t shared = 0;

    bool SecondScaled() const { return firstSize != secondSize; }
};

// Whether a pixel is ink rather than paper: any colour channel well below
// white (so a blue trace and a yellow marker count as much as black), and
// not transparent.
bool IsInk(QRgb pixel);

// The overlay of first and second; an empty overlay when either picture is
// null.
PictureComparison ComparePictures(const QImage& first, const QImage& second);
