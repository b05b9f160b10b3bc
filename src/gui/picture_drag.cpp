/*
 * Builds the clipboard-style data for dragging a picture, adding a file link only when a file is
 * really there.
 */
#include "gui/picture_drag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace {

// A name a file may take: no folder separators, no colons of a time.
QString FileNameOf(const QString& name) {
    // Only the last extension goes: "scope 12:30.5" becomes "scope 12:30", then "scope 12-30".
    QString base = QFileInfo(name).completeBaseName();
    base.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return base.isEmpty() ? QStringLiteral("Picture") : base;
}

} // namespace

bool IsSharedImageFile(const QString& path) {
    // suffix() is the text after the last dot, without the dot, so the list has none; lower case
    // lets "A.PNG" match.
    static const QStringList kShared = {"png", "jpg", "jpeg", "gif", "bmp"};
    return kShared.contains(QFileInfo(path).suffix().toLower());
}

QMimeData* MakePictureDragData(const QImage& picture, const QString& savedFile,
                               const QString& name) {
    auto* mime = new QMimeData;
    mime->setImageData(picture);
    QString file = savedFile;
    // A saved path can outlive its file, so existence is checked before the path is offered.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        const QString folder = QDir::tempPath() + QStringLiteral("/zorvik-drag-") +
                               QString::number(QCoreApplication::applicationPid());
        file = folder + QLatin1Char('/') + FileNameOf(name) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !picture.save(file, "png"))
            return mime; // the image alone: a target that takes files gets none
    }
    mime->setUrls({QUrl::fromLocalFile(file)});
    return mime;
}
