/*
 * Turns a path into one QImage, trying Qt's image readers first and the print-out decoder second.
 * The stored settings are read on the second way and steer both the decoding and the drawing. A
 * failure comes back as text in the expected value.
 */
#include "core/picture_file.h"

#include <QFile>
#include <QImageReader>
#include <filesystem>
#include <system_error>

#include "base/exception.h"
#include "core/app_settings.h"
#include "core/decode_summary.h"
#include "core/zorvik_doc.h"
#include "present/dot_image.h"
#include "present/plot_render.h"
#include "present/print_decoder.h"

tl::expected<QImage, std::string> ReadPictureFile(const std::string& path) {
    // Told by its content, not its name: a print-out may be called .png.
    QImageReader reader(QFile::decodeName(path.c_str()));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        // canRead can accept a file whose data then fails to decode. Such a file is reported as a
        // broken image and is not tried as a print-out.
        QImage image = reader.read();
        if (image.isNull())
            return tl::unexpected(path + ": " + reader.errorString().toStdString());
        return image;
    }
    AppSettings settings;
    settings.Read();
    // An empty file is refused as File Open refuses it.
    std::error_code ec;
    // These overloads do not throw: a path that cannot be examined goes on to DecodePrintOut.
    if (!settings.m_bClassicPicture && std::filesystem::is_regular_file(path, ec) &&
        std::filesystem::file_size(path, ec) == 0 && !ec)
        return tl::unexpected(path + " " + kNoPrintOut);
    ScreenPicture picture;
    try {
        DecodePrintOut(path, settings.m_bClassicPicture, picture);
    } catch (const CException& error) {
        return tl::unexpected(error.ReportText());
    }
    if (const std::string why = NoPictureReason(picture); !why.empty())
        return tl::unexpected(path + ": " + why);
    if (const std::optional<Plot>& plot = picture.CapturedPlot()) {
        const PlotImageOptions options = settings.PlotOptions({});
        return RenderPlotImage(*plot, options.Style(), options.size);
    }
    return DotImage(picture.ShownDots(settings));
}
