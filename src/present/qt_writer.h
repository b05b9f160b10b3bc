#pragma once

#include <QByteArray>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "present/mono_picture.h"

class QIODevice;
class QImage;

// Qt's image writers, for the formats our own writers do not cover (JPEG,
// TIFF, WebP, PPM, ...).

// Every format Qt's writers declare, lower case, in Qt's order.
std::vector<QByteArray> QtWriterFormats();

// Writes picture onto device with Qt's writer for format, or says Qt's
// reason why not.
tl::expected<void, std::string> WriteWithQtWriter(const MonoPicture& picture,
                                                  const QByteArray& format, QIODevice& device);
tl::expected<void, std::string> WriteImageWithQtWriter(const QImage& image,
                                                       const QByteArray& format, QIODevice& device);
