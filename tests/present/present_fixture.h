#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPdfWriter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <tuple>
#include <utility>

#include "core/zorvik_app.h"
#include "present/encoder_table.h"
#include "present/picture_page.h"
#include "present/raster_image.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace PresentFixture {

// A printer stream: raster start, rows of n bytes each, a form feed. Row r
// byte c holds a pattern that differs per row and column, with column 0
// (bit 7 of byte 0) set so the one-pixel shift shows.
inline QByteArray MakeStream(int rows, int n) {
    QByteArray s("\x1b*rA");
    for (int r = 0; r < rows; ++r) {
        s += "\x1b*b" + QByteArray::number(n) + "W";
        for (int c = 0; c < n; ++c)
            s += static_cast<char>(c == 0 ? 0x80 | r : (r * 7 + c * 13) & 0xFF);
    }
    s += '\x0c';
    return s;
}

// The sample when present, else a made-up stream of the same shape.
inline QByteArray PictureStream() {
    const QByteArray sample = TestSupport::ReadSample("hp8563e_print.pcl");
    return sample.isEmpty() ? MakeStream(338, 80) : sample;
}

inline void Decode(CZorvikApp& app, const QByteArray& stream) {
    app.LoadCapture({stream.begin(), stream.end()});
    app.DecodeCapture();
}

// The drawing rule, written out pixel by pixel: picture x shows raster
// column x; in the classic picture it shows column x + 1 when that column is
// one of the 576 drawn ones. A turned picture is first turned back: a
// quarter turn clockwise puts unturned (u, v) at (rows - 1 - v, u).
inline bool ExpectedDark(const CZorvikApp& app, int x, int y) {
    const bool classic = app.Settings().m_bClassicPicture;
    const int width = std::min(app.Picture().m_nWidth, classic ? 800 : RasterStore::kMaxWidth);
    const int rows = static_cast<int>(
        std::min<uint32_t>(app.Picture().m_nRows,
                           static_cast<uint32_t>(classic ? 500 : app.Picture().m_Screen.Rows())));
    switch (NormalizedRotation(app.Settings().m_nRotation)) {
    case 90:
        std::tie(x, y) = std::pair(y, rows - 1 - x);
        break;
    case 180:
        std::tie(x, y) = std::pair(width - 1 - x, rows - 1 - y);
        break;
    case 270:
        std::tie(x, y) = std::pair(width - 1 - y, x);
        break;
    default:
        break;
    }
    const int c = classic ? x + 1 : x;
    const int columns = classic ? 576 : width;
    if (x < 0 || y < 0 || y >= rows || c >= columns)
        return false;
    return app.Picture().m_Screen.Black(c, y);
}

// Counts pixels of image (any format, read back from a file) that differ
// from the drawing rule; dark means a grey level below the middle.
inline int MismatchedPixels(const CZorvikApp& app, const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int wrong = 0;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            wrong += (gray.constScanLine(y)[x] < 128) != ExpectedDark(app, x, y);
    return wrong;
}

// Formats whose writers lose detail; checked for size and, roughly, for
// where the picture is dark.
inline bool IsLossy(const QString& encoder) {
    return encoder == "JPEG" || encoder == "WEBP";
}

// A picture file read back: the picture's size, and its pixels those of the
// drawing rule (all of them, or nearly all for a lossy format).
inline void CheckReadBack(const CZorvikApp& app, const QString& path, const QString& encoder) {
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), RenderPicture(app.Raster()).size());
    const int wrong = MismatchedPixels(app, image);
    if (IsLossy(encoder))
        QVERIFY2(wrong < image.width() * image.height() / 50, qPrintable(QString::number(wrong)));
    else
        QCOMPARE(wrong, 0);
}

// Page formats write the printed page, not an image; they are read back
// with poppler (CheckPdfPage).
inline bool IsPage(const ImageEncoder& encoder) {
    return encoder.name == "PDF";
}

// Every image extension of the encoder table, one data row each, with its
// encoder's name.
inline void AddRowPerExtension() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("encoder");
    for (const ImageEncoder& encoder : ImageEncoders())
        for (const std::string& ext :
             IsPage(encoder) ? std::vector<std::string>{} : encoder.extensions)
            QTest::newRow(ext.c_str())
                << QString::fromStdString(ext) << QString::fromStdString(encoder.name);
}

inline QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The PDF writer's printable area on the default paper, turned as the
// picture is (landscape for one wider than high), in dots.
inline QRect PdfPrintableArea(int& dpi, QSize picture) {
    QBuffer buffer;
    QPdfWriter writer(&buffer);
    writer.setPageSize(DefaultPaperSize());
    writer.setPageOrientation(picture.width() > picture.height() ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait);
    dpi = writer.resolution();
    return writer.pageLayout().paintRectPixels(dpi);
}

// A PDF written from the picture: one page of the default paper, turned
// as the picture is, the picture scaled across the printable area and the
// caption below it.
inline void CheckPdfPage(const QString& pdf, const QImage& picture, const QString& caption) {
    QCOMPARE(PdfPage::Pages(pdf), 1);
    QSizeF paper = DefaultPaperSize().size(QPageSize::Point);
    if (picture.width() > picture.height())
        paper.transpose();
    const QSizeF size = PdfPage::PageSizePoints(pdf);
    QVERIFY2(std::abs(size.width() - paper.width()) < 1 &&
                 std::abs(size.height() - paper.height()) < 1,
             qPrintable(QString("%1 x %2 pt").arg(size.width()).arg(size.height())));
    QCOMPARE(PdfPage::Text(pdf), caption);
    int dpi = 0;
    const QRect printable = PdfPrintableArea(dpi, picture.size());
    // The picture and its caption fill the top of the printable area.
    const int band = printable.width() * picture.height() / picture.width() + dpi;
    const QImage area =
        PdfPage::Render(pdf, dpi, QRect(printable.topLeft(), QSize(printable.width(), band)));
    QVERIFY(!area.isNull());
    PdfPage::Placement placement;
    const QString wrong = PdfPage::CheckScaledPicture(area, printable.width(), picture, &placement,
                                                      printable.height(), dpi);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Below the picture (past the one-dot edge the renderer may smooth),
    // only the caption is inked.
    QCOMPARE(PdfPage::InkInRows(area, placement.bottom + 2, placement.bottom + dpi / 2),
             !caption.isEmpty());
}

// Limits the size of files this process writes, so a write fails part
// way like on a full disk (the signal the kernel sends is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace PresentFixture
