#include "present/image_export.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include "present/encoder_table.h"
#include "present/mono_picture.h"
#include "present/qt_image_writers.h"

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
    std::string text =
        why + "; add one of these extensions at the end of the file name: " + ImageExtensionList();
    // Without Qt's writers only our own formats are known: say why.
    const std::string& missing = QtImageWriters().error;
    if (!missing.empty())
        text += " (more formats need Qt's image writers, but " + missing + ")";
    return text;
}

// Encodes picture in memory (a few hundred kilobytes at most), then writes
// the bytes, unbuffered, through a temporary file that replaces path only
// when all of them are written. A short write (disk full) is caught here:
// neither the encoders nor Qt's buffered flush report one.
bool WriteImageFile(const MonoPicture& picture, const ImageEncoder& encoder, const QString& path,
                    std::string& error) {
    const std::string name = Quoted(path.toStdString());
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    std::string why;
    if (!encoder.Write(picture, encoded, why)) {
        error = "the " + encoder.name + " writer failed on " + name +
                (why.empty() ? std::string() : ": " + why);
        return false;
    }
    const QByteArray& bytes = encoded.data();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = "cannot write " + name + ": " + file.errorString().toStdString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        // A short write sets no error of Qt's own; errno tells why.
        error = "cannot write " + name + ": " + std::strerror(errno);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = "cannot write " + name + ": " + file.errorString().toStdString();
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
    result.ok = WriteImageFile(RenderPictureBits(app), *encoder, path, result.error);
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
