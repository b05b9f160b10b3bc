#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "capture/dot_picture.h"
#include "capture/extended_decoder.h"

// PCL raster prints as pictures: the extended decoder's rows, one dot a
// pixel, the raster's width by its rule and its rows, at the resolution
// ESC*t#R gives (unknown without it). A print in a colour space comes out in
// its colours: RGB (no bits black), CMY (no bits white) or KCMY (black over
// the rest); otherwise every plane's ink is black.

// What the user hears of rows in a compression mode the decoder does not
// know.
std::string UnknownModeWarning(int mode);

// The picture of a decoded raster: rows x width of the store, coloured by
// the planes when colour.space is a colour space.
DotPicture PclPicture(const RasterStore& screen, uint32_t rows, int32_t width,
                      const PclColourPlanes& colour, Dpi dpi);

// Decodes a whole PCL stream on its own (from a clear store).
DecodedPrint DecodePcl(std::span<const uint8_t> bytes);
