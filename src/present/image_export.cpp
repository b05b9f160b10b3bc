#include "present/image_export.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "base/file_io.h"
#include "present/encoder_table.h"
#include "present/mono_picture.h"

namespace {

std::string DefaultImageName() {
    return QDateTime::currentDateTime().toString("'Screen_'yyyyMMddhhmmss'.jpg'").toStdString();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string NoFormatText(const std::string& path) {
    const std::string ext = ImageExtension(path);
    const std::string why =
        ext.empty()
            ? Quoted(path) + " has no extension, so it names no image format"
            : "no image format has the extension " + Quoted(ext) + " (" + Quoted(path) + ")";
    return why +
           "; add one of these extensions at the end of the file name: " + ImageExtensionList();
}

// Encodes picture in memory (a few hundred kilobytes at most), then commits
// the bytes as the file, so a short write (disk full) is caught: neither
// the encoders nor Qt's buffered flush report one.
bool WriteImageFile(const MonoPicture& picture, const PageOptions& page,
                    const ImageEncoder& encoder, const std::string& path, std::string& error) {
    const std::string name = Quoted(path);
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    std::string why;
    if (!encoder.Write(picture, encoded, why, page)) {
        error = "the " + encoder.name + " writer failed on " + name +
                (why.empty() ? std::string() : ": " + why);
        return false;
    }
    const QByteArray& bytes = encoded.data();
    FileError failure;
    if (!CommitFile(path,
                    {{reinterpret_cast<const uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())}},
                    failure)) {
        error = "cannot write " + name + ": " + failure.text;
        return false;
    }
    return true;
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
    const QString path = QString::fromStdString(result.path);
    const QFileInfo target(path);
    if (!target.dir().exists()) {
        result.error = "the folder " + Quoted(target.path().toStdString()) + " does not exist";
        return result;
    }
    if (target.isDir()) {
        result.error = Quoted(result.path) + " is a folder";
        return result;
    }
    result.ok =
        WriteImageFile(RenderPictureBits(raster), page, *encoder, result.path, result.error);
    return result;
}

ExportResult SaveDumpImage(const RasterView& raster, const std::string& name,
                           const PageOptions& page) {
    if (!name.empty() && FindImageEncoder(name)) {
        const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
        if (!QDir().mkpath(folder))
            return {false, name, "cannot make the folder " + Quoted(folder.toStdString())};
    }
    return SaveViewImage(raster, name, page);
}
