#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// Whether path names an image file that other programs take as it is
// (PNG, JPEG, GIF, BMP), by its extension.
bool IsSharedImageFile(const QString& path);

// What a picture dragged out of the view carries: the image itself, and an
// image file for file managers and editors that take files. The file is
// savedFile when the picture was saved as one; otherwise the picture is
// written as a PNG named after name (the window's title) in a folder of
// this run's own under the temporary folder. Owned by the caller (a QDrag
// takes it).
QMimeData* MakePictureDragData(const QImage& picture, const QString& savedFile,
                               const QString& name);
