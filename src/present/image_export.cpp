#include "present/image_export.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <functional>

#include "base/file_io.h"
#include "present/encoder_table.h"
#include "present/mono_picture.h"
#include "present/plot_export.h"

namespace {

std::string DefaultImageName() {
    return QDateTime::currentDateTime().toString("'Screen_'yyyyMMddhhmmss'.jpg'").toStdString();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Why path names no format, and the extensions that do.
std::string NoFormatText(const std::string& path) {
    const std::string ext = ImageExtension(path);
    const std::string why =
        ext.empty()
            ? Quoted(path) + " has no extension, so it names no image format"
            : "no image format has the extension " + Quoted(ext) + " (" + Quoted(path) + ")";
    return why +
           "; add one of these extensions at the end of the file name: " + ImageExtensionList();
}

// Encodes the picture in memory with encode (a few megabytes at most),
// then commits the bytes as the file, so a short write (disk full) is
// caught: neither the encoders nor Qt's buffered flush report one.
bool WriteEncodedFile(const std::string& writerName,
                      const std::function<bool(QIODevice&, std::string&)>& encode,
                      const std::string& path, std::string& error) {
    const std::string name = Quoted(path);
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    std::string why;
    if (!encode(encoded, why)) {
        error = "the " + writerName + " writer failed on " + name +
                (why.empty() ? std::string() : ": " + why);
        return false;
    }
    const QByteArray& bytes = encoded.data();
    const auto written = CommitFile(path, {{reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())}});
    if (!written) {
        error = "cannot write " + name + ": " + written.error().text;
        return false;
    }
    return true;
}

// What is wrong with writing path, or an empty text.
std::string TargetProblem(const std::string& path) {
    const QFileInfo target(QString::fromStdString(path));
    if (!target.dir().exists())
        return "the folder " + Quoted(target.path().toStdString()) + " does not exist";
    if (target.isDir())
        return Quoted(path) + " is a folder";
    return {};
}

// The name's missing folder made when the extension names a format.
std::string MakeFolderFor(const std::string& name, bool namesFormat) {
    if (name.empty() || !namesFormat)
        return {};
    const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
    return QDir().mkpath(folder) ? std::string()
                                 : "cannot make the folder " + Quoted(folder.toStdString());
}

} // namespace

ExportResult SaveViewImage(const RasterView& raster, const std::string& requested,
                           const PageOptions& page) {
    ExportResult result;
    result.path = requested.empty() ? DefaultImageName() : requested;
    const ImageEncoder* encoder = FindImageEncoder(result.path);
    if (!encoder) {
        result.error = NoFormatText(result.path);
        return result;
    }
    result.error = TargetProblem(result.path);
    if (!result.error.empty())
        return result;
    const MonoPicture picture = RenderPictureBits(raster);
    result.ok = WriteEncodedFile(
        encoder->name,
        [&](QIODevice& device, std::string& why) {
            return encoder->Write(picture, device, why, page);
        },
        result.path, result.error);
    return result;
}

ExportResult SaveDumpImage(const RasterView& raster, const std::string& name,
                           const PageOptions& page) {
    const std::string problem = MakeFolderFor(name, FindImageEncoder(name) != nullptr);
    if (!problem.empty())
        return {false, name, problem};
    return SaveViewImage(raster, name, page);
}

ExportResult SavePlotImage(const Plot& plot, const std::string& requested,
                           const PlotImageOptions& options) {
    ExportResult result;
    result.path = requested.empty() ? DefaultImageName() : requested;
    const std::string format = PlotFormatName(result.path);
    if (format.empty()) {
        result.error = NoFormatText(result.path);
        return result;
    }
    result.error = TargetProblem(result.path);
    if (!result.error.empty())
        return result;
    result.ok = WriteEncodedFile(
        format,
        [&](QIODevice& device, std::string& why) {
            return WritePlot(plot, result.path, options, device, why);
        },
        result.path, result.error);
    return result;
}

ExportResult SaveDumpPlot(const Plot& plot, const std::string& name,
                          const PlotImageOptions& options) {
    const std::string problem = MakeFolderFor(name, !PlotFormatName(name).empty());
    if (!problem.empty())
        return {false, name, problem};
    return SavePlotImage(plot, name, options);
}
