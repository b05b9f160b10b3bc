#pragma once

#include <string>

class ScreenPicture;

// What zorvik-cli says of a decoded capture, in one line:
// - a plot: "plot vectors=<n> labels=<n>";
// - PCL raster, a capture in no language, and every capture in the classic
//   picture: "rows=<r> width=<w>", with " newpage=<0|1>" when asked;
// - any other language: "<language> rows=<r> width=<w> dpi=<h>x<v>
//   colour=<0|1>", of its dot grid (0x0 when the print states no dpi);
//   colour=1 when some dot is neither black nor white.
std::string DecodeLine(const ScreenPicture& picture, bool withNewPage);

// Why the decoded picture gives no picture to save, or an empty text when it
// gives one: nothing decoded, a plot that draws nothing, a raster with no
// rows, a print that could not be read (its reason). Outside the classic
// picture.
std::string NoPictureReason(const ScreenPicture& picture);
