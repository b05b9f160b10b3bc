#include "present/image_export.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "present/encoder_table.h"
#include "present/raster_image.h"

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

// Encodes picture into path through a temporary file that replaces path
// only when the whole image is written.
bool WriteImageFile(const QImage& picture, const ImageEncoder& encoder, const QString& path,
                    std::string& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error =
            "cannot write " + Quoted(path.toStdString()) + ": " + file.errorString().toStdString();
        return false;
    }
    std::string why;
    if (!encoder.Write(picture, file, why)) {
        file.cancelWriting();
        error = "the " + encoder.name + " writer failed on " + Quoted(path.toStdString()) +
                (why.empty() ? std::string() : ": " + why);
        return false;
    }
    if (!file.commit()) {
        error =
            "cannot write " + Quoted(path.toStdString()) + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

ExportResult SaveViewImage(const CZorvikApp& app, const std::string& requested) {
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
    result.ok = WriteImageFile(RenderPicture(app), *encoder, path, result.error);
    return result;
}

ExportResult SaveDumpImage(const CZorvikApp& app, const std::string& name) {
    if (!name.empty() && FindImageEncoder(name)) {
        const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
        if (!QDir().mkpath(folder))
            return {false, name, "cannot make the folder " + Quoted(folder.toStdString())};
    }
    return SaveViewImage(app, name);
}
