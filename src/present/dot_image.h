#pragma once

#include <QImage>
#include <optional>

#include "capture/dot_picture.h"
#include "present/mono_picture.h"
#include "present/palette_picture.h"

// A print's dot picture in the forms the view, printing and the writers
// take. Dots per metre follow its dpi when the print says it.

// As a QImage: Format_Mono (0 white paper, 1 black ink), Format_Indexed8
// with its palette, or Format_RGB32. Null for an empty picture. paper
// (0xRRGGBB) is the colour of a Mono picture's paper: the view shows it on
// the window's own colour.
QImage DotImage(const DotPicture& picture, uint32_t paper = kPaperWhite);

// A QImage (an image file read by Qt) as a dot picture at dpi: Mono when its
// every pixel is black or white, Indexed when it has a palette, else Rgb;
// transparency is laid on white paper.
DotPicture DotsFromImage(const QImage& image, Dpi dpi);

// As plain bits for the 1-bit writers (PNG, BMP, GIF, PBM): every ink black,
// as "Monochrome prints" shows a colour picture.
MonoPicture MonoFromDots(const DotPicture& picture);

// 1-bit bits as a Mono picture: set bits black ink (its colours are not
// kept: the ink is black, the paper white).
DotPicture DotsFromMono(const MonoPicture& picture);

// As a palette picture for the palette writers, when 256 colours suffice.
std::optional<PalettePicture> PaletteFromDots(const DotPicture& picture);
