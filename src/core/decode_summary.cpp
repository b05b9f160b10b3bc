/*
 * Puts a decoded capture into words, either as a one-line account of what it held or as the reason
 * it gives no picture, asking in both cases for a plot first and only then looking at the
 * language.
 */
#include "core/decode_summary.h"

#include "core/screen_picture.h"

namespace {

// A null language counts as raster too, so callers may dereference the pointer once this has
// returned false.
bool IsRaster(const PrinterLanguage* language) {
    return !language || language->name == "pcl";
}

} // namespace

std::string DecodeLine(const ScreenPicture& picture, bool withNewPage) {
    if (const std::optional<Plot>& plot = picture.CapturedPlot())
        return "plot vectors=" + std::to_string(plot->Vectors()) +
               " labels=" + std::to_string(plot->labels.size());
    const PrinterLanguage* language = picture.Language();
    if (IsRaster(language))
        return "rows=" + std::to_string(picture.m_nRows) +
               " width=" + std::to_string(picture.m_nWidth) +
               (withNewPage ? std::string(" newpage=") + (picture.m_bNewPage ? "1" : "0") : "");
    // Dots(false) runs only when no decoded grid exists; its result needs a local to live in,
    // since dots below is a reference to either that local or the picture's own grid, which is
    // thus not copied.
    const DotPicture made = picture.DecodedDots() ? DotPicture() : picture.Dots(false);
    const DotPicture& dots = picture.DecodedDots() ? *picture.DecodedDots() : made;
    return std::string(language->name) + " rows=" + std::to_string(dots.height) +
           " width=" + std::to_string(dots.width) + " dpi=" + std::to_string(dots.dpi.horizontal) +
           "x" + std::to_string(dots.dpi.vertical) + " colour=" + (dots.IsColour() ? "1" : "0");
}

std::string NoPictureReason(const ScreenPicture& picture) {
    if (const std::optional<Plot>& plot = picture.CapturedPlot())
        return plot->HasDrawn() ? std::string() : "its plot draws nothing";
    // Tested before the empty check, so a stated read error wins over "it is empty".
    if (!picture.Error().empty())
        return picture.Error();
    if (IsRaster(picture.Language()) && picture.DecodedBytes() == 0)
        return "it is empty";
    return picture.HoldsDots() ? std::string() : "its print holds no picture";
}
