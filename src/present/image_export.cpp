#include "present/image_export.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include "present/raster_image.h"

namespace {

std::string DefaultImageName() {
    return QDateTime::currentDateTime().toString("'Screen_'yyyyMMddhhmmss'.jpg'").toStdString();
}

// The extension of the last path component, without the dot; empty if none.
QString ExtensionOf(const QString& path) {
    const QString last = QFileInfo(path).fileName();
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

} // namespace

ExportResult SaveViewImage(const CZorvikApp& app, const std::string& requested) {
    ExportResult result;
    result.path = requested.empty() ? DefaultImageName() : requested;
    const QString path = QString::fromStdString(result.path);
    const QString ext = ExtensionOf(path);
    const QByteArray format = ext.toLatin1();
    if (ext.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        result.error = "no image format for the extension of " + result.path +
                       " (use .png, .gif, .jpeg, .jpg or .bmp)";
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString().toStdString();
        return result;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(RenderPicture(app))) {
        result.error = writer.errorString().toStdString();
        return result;
    }
    if (!file.commit()) {
        result.error = file.errorString().toStdString();
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult SaveDumpImage(const CZorvikApp& app, const std::string& name) {
    if (!name.empty()) {
        const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
        if (!QDir().mkpath(folder))
            return {false, name, "cannot create the folder " + folder.toStdString()};
    }
    return SaveViewImage(app, name);
}
