/*
 * Passes pictures to QImageWriter; a MonoPicture is first turned into a QImage, so both write
 * functions share one path and one way of reporting errors.
 */
#include "present/qt_writer.h"

#include <QImageWriter>

#include "present/mono_qimage.h"

std::vector<QByteArray> QtWriterFormats() {
    std::vector<QByteArray> formats;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats.push_back(format.toLower());
    return formats;
}

tl::expected<void, std::string> WriteWithQtWriter(const MonoPicture& picture,
                                                  const QByteArray& format, QIODevice& device) {
    return WriteImageWithQtWriter(ToQImage(picture), format, device);
}

tl::expected<void, std::string>
WriteImageWithQtWriter(const QImage& image, const QByteArray& format, QIODevice& device) {
    // The format is given outright, since a bare device has no file name to tell it by.
    QImageWriter writer(&device, format);
    if (writer.write(image))
        return {};
    return tl::unexpected(writer.errorString().toStdString());
}
