#pragma once

#include "capture/dot_picture.h"

// How a print's dots are shown, printed and saved. By default the dot grid
// as it is, one dot a pixel: instruments send their screen dot by dot, so
// the grid is the screen with square pixels, even where the printer's dots
// are not square.
struct PictureLook {
    // The clockwise turn: 0, 90, 180 or 270.
    int rotation = 0;
    // The picture as the paper shows it: the coarser axis scaled up to the
    // finer one's dpi by repeating dots (for instruments that send two dots
    // for each screen pixel down or across).
    bool printedAspect = false;
    // "Monochrome prints": every ink black.
    bool monochrome = false;

    bool operator==(const PictureLook&) const = default;
};

// The picture turned clockwise by rotation (0, 90, 180 or 270; anything else
// is no turn); the dpi's axes turn with it.
DotPicture TurnedDots(DotPicture picture, int rotation);

// The picture at the paper's aspect: when its dpi differs between the axes,
// the coarser axis is scaled up to the finer one's dpi, each dot repeated to
// the nearest whole place (within DotPicture::kMaxSide); the picture then
// has the finer dpi both ways. A picture with square or unknown dots stays
// as it is.
DotPicture PrintedAspectDots(DotPicture picture);

// The picture as look shows it: every ink black when monochrome, then at the
// paper's aspect when asked, then turned.
DotPicture LookedDots(DotPicture picture, const PictureLook& look);
