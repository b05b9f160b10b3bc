/*
 * Decodes an image file held in memory into a dot picture with Qt, checking the stated size before
 * the pixels are read. The resolution is taken from the file's bytes, not from the decoded image.
 */
#include "present/image_file_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "capture/image_files.h"
#include "present/dot_image.h"

tl::expected<DecodedPrint, std::string> ReadImageFile(std::span<const uint8_t> bytes) {
    // fromRawData makes no copy, so bytes must stay alive until the reader is done, which is
    // within this call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pictures larger than the largest dot picture are refused before Qt
    // allocates them.
    const QSize size = reader.size();
    // A format that cannot tell its size beforehand gives an invalid one and goes on to read().
    // One side over the limit is enough: 8193 x 10 is refused.
    if (size.isValid() &&
        (size.width() > DotPicture::kMaxSide || size.height() > DotPicture::kMaxSide))
        return tl::make_unexpected("The picture is " + std::to_string(size.width()) + " x " +
                                   std::to_string(size.height()) +
                                   " pixels, larger than Zorvik shows (8192 x 8192)");
    const QImage image = reader.read();
    if (image.isNull())
        return tl::make_unexpected("The image file cannot be read: " +
                                   reader.errorString().toStdString());
    DecodedPrint print;
    print.picture = DotsFromImage(image, ImageFileDpi(bytes));
    return print;
}
