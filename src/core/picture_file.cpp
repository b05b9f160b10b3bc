#include "core/picture_file.h"

#include <QFile>
#include <QImageReader>

#include "base/exception.h"
#include "core/decode_summary.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "present/dot_image.h"
#include "present/plot_render.h"

tl::expected<QImage, std::string> ReadPictureFile(const std::string& path) {
    // Told by its content, not its name: a print-out may be called .png.
    QImageReader reader(QFile::decodeName(path.c_str()));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        QImage image = reader.read();
        if (image.isNull())
            return tl::unexpected(path + ": " + reader.errorString().toStdString());
        return image;
    }
    CZorvikApp app;
    app.ReadSettings();
    CZorvikDoc doc(app);
    try {
        doc.OnOpenDocument(path);
    } catch (const CException& error) {
        return tl::unexpected(error.ReportText());
    }
    if (const std::string why = NoPictureReason(app.Picture()); !why.empty())
        return tl::unexpected(path + ": " + why);
    if (const std::optional<Plot>& plot = app.CapturedPlot()) {
        const PlotImageOptions options = app.PlotOptions({});
        return RenderPlotImage(*plot, options.Style(), options.size);
    }
    return DotImage(app.ShownDots());
}
