#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "present/mono_picture.h"

class QIODevice;

// Qt's image writers, for the formats our own writers do not cover (JPEG,
// TIFF, WebP, PPM, ...).

// Every format Qt's writers declare, lower case, in Qt's order.
std::vector<QByteArray> QtWriterFormats();

// Writes picture onto device with Qt's writer for format; false with Qt's
// reason in error.
bool WriteWithQtWriter(const MonoPicture& picture, const QByteArray& format, QIODevice& device,
                       std::string& error);
