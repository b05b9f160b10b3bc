#include "core/decode_summary.h"

#include "core/zorvik_app.h"

namespace {

bool IsRaster(const PrinterLanguage* language) {
    return !language || language->name == "pcl";
}

} // namespace

std::string DecodeLine(const CZorvikApp& app, bool withNewPage) {
    if (const std::optional<Plot>& plot = app.CapturedPlot())
        return "plot vectors=" + std::to_string(plot->Vectors()) +
               " labels=" + std::to_string(plot->labels.size());
    const PrinterLanguage* language = app.CapturedLanguage();
    if (IsRaster(language))
        return "rows=" + std::to_string(app.m_nRows) + " width=" + std::to_string(app.m_nWidth) +
               (withNewPage ? std::string(" newpage=") + (app.m_bNewPage ? "1" : "0") : "");
    const DotPicture dots = app.PictureDots();
    return std::string(language->name) + " rows=" + std::to_string(dots.height) +
           " width=" + std::to_string(dots.width) + " dpi=" + std::to_string(dots.dpi.horizontal) +
           "x" + std::to_string(dots.dpi.vertical) + " colour=" + (dots.IsColour() ? "1" : "0");
}

std::string NoPictureReason(const CZorvikApp& app) {
    if (const std::optional<Plot>& plot = app.CapturedPlot())
        return plot->HasDrawn() ? std::string() : "its plot draws nothing";
    if (!app.PictureError().empty())
        return app.PictureError();
    if (IsRaster(app.CapturedLanguage()) && app.m_Capture.empty())
        return "it is empty";
    return app.PictureDots().IsNull() ? "its print holds no picture" : std::string();
}
