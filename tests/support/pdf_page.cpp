/*
 * Reads PDFs with poppler's command-line tools and checks the picture on a rendered page. Run
 * starts a tool and hands back its standard output, which the page count, page size and text
 * functions parse, while Render has pdftoppm write a PNG and loads it as 8-bit grey.
 * CheckScaledPicture takes such an image, derives scale and origin from the bounds of the black
 * and dark pixels, then compares one dot for each raster pixel.
 */
#include "support/pdf_page.h"

#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace PdfPage {

namespace {

// Empty output stands for a tool that is missing, overran its 120 seconds or exited with a
// non-zero code, but also for one that succeeded and printed nothing.
QByteArray Run(const char* tool, const QStringList& arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QString::fromLatin1(tool)), arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Reads one byte per pixel, so the image has to be Format_Grayscale8, as Render returns it; 127
// counts as dark, 128 does not.
bool Dark(const QImage& gray, int x, int y) {
    return gray.constScanLine(y)[x] < 128;
}

bool Black(const QImage& picture, int x, int y) {
    return picture.pixelIndex(x, y) == 1;
}

// The smallest rectangle around the black pixels.
QRect BlackBounds(const QImage& picture) {
    // Uniting a null rectangle with another gives the other, so the first black pixel starts the
    // bounds and a white picture leaves them empty.
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (Black(picture, x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The smallest rectangle around the dark pixels of rows 0..height-1.
QRect DarkBounds(const QImage& gray, int height) {
    // left starts beyond the last column and right before the first, so the first dark pixel sets
    // both; right still at -1 means none was found.
    int left = gray.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < std::min(height, gray.height()); ++y)
        for (int x = 0; x < gray.width(); ++x)
            if (Dark(gray, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                // Rows run downwards, so the first hit fixes top and the latest one overwrites
                // bottom.
                top = top < 0 ? y : top;
                bottom = y;
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

bool ToolsThere() {
    for (const char* tool : {"pdfinfo", "pdftoppm", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

int Pages(const QString& pdf) {
    const auto match =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromLatin1(Run("pdfinfo", {pdf})));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF PageSizePoints(const QString& pdf) {
    const auto match = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")
                           .match(QString::fromLatin1(Run("pdfinfo", {pdf})));
    // The default QSizeF is invalid, so a failed query cannot be taken for a real page size.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

QString Text(const QString& pdf) {
    // The "-" sends the text to standard output, where Run picks it up, instead of to a file;
    // trimming also drops the form feed that ends a page.
    return QString::fromUtf8(Run("pdftotext", {pdf, "-"})).trimmed();
}

QImage Render(const QString& pdf, int dpi, const QRect& crop) {
    // The folder and the PNG in it vanish on return, so the image is read completely before that.
    QTemporaryDir dir;
    const QString prefix = dir.filePath("page");
    Run("pdftoppm",
        {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-x",
         QString::number(crop.x()), "-y", QString::number(crop.y()), "-W",
         QString::number(crop.width()), "-H", QString::number(crop.height()), pdf, prefix});
    // A page at a printer's resolution is larger than Qt reads by default.
    QImageReader reader(prefix + ".png");
    // This limit is static in QImageReader: lifting it holds for later reads in the whole process.
    QImageReader::setAllocationLimit(0);
    const QImage page = reader.read();
    return page.isNull() ? page : page.convertToFormat(QImage::Format_Grayscale8);
}

QString CheckScaledPicture(const QImage& area, int printableWidth, const QImage& picture,
                           Placement* found, int printableHeight, int captionRoom) {
    const QRect black = BlackBounds(picture);
    if (black.isEmpty())
        return "the picture has no black pixel";
    // The picture's black columns, at some whole number of dots each, make
    // the widest ink on the page (the caption is narrower); the caption
    // lies below the picture, so only the picture's own rows are searched
    // once the scale is known.
    const QRect inkX = DarkBounds(area, area.height());
    if (inkX.isEmpty())
        return "nothing is printed";
    // With 200 black columns and 601 inked ones the scale is 3.005, so dots is 3 and the total
    // error is 1 dot, which passes; 603 inked columns are 3 dots off and fail.
    const double scale = double(inkX.width()) / black.width();
    const int dots = static_cast<int>(std::lround(scale));
    if (dots < 1 || std::abs(scale - dots) * black.width() > 2)
        return QString("the picture is scaled by %1, not a whole number of dots").arg(scale);
    // With the last black row at 99 and 3 dots a pixel, rows 0 to 301 are searched: the picture's
    // 300 and two for rounding.
    const QRect ink = DarkBounds(area, (black.bottom() + 1) * dots + 2);
    // The picture's own white margin is taken off the ink's corner: ink from column 46 with the
    // first black column at 2 and 3 dots a pixel puts the origin at 40.
    const QPoint origin(ink.left() - black.left() * dots, ink.top() - black.top() * dots);
    const int span = picture.width() * dots;
    // As high as the page takes it: a dot more a pixel would not fit.
    const bool heightFilled = printableHeight > 0 && span <= printableWidth + 1 &&
                              picture.height() * dots <= printableHeight &&
                              picture.height() * (dots + 1) > printableHeight - captionRoom;
    // Otherwise one more dot a pixel must be too wide: 600 columns on 2000 dots pass at 3 dots
    // (1800) and fail at 2 (1200).
    if (!heightFilled && (span > printableWidth + 1 || span <= printableWidth - picture.width()))
        return QString("the picture spans %1 of %2 dots at %3 dots a pixel")
            .arg(span)
            .arg(printableWidth)
            .arg(dots);
    if (std::abs(origin.x() - (printableWidth - span) / 2) > 1 || std::abs(origin.y()) > 1)
        return QString("the picture is at (%1, %2), not at the top and centred")
            .arg(origin.x())
            .arg(origin.y());
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Sampling the middle of each pixel's square, dot 1 of 0 to 2 at 3 dots, keeps clear
            // of edges blurred or shifted by rounding.
            const QPoint centre = origin + QPoint(x * dots + dots / 2, y * dots + dots / 2);
            if (!area.rect().contains(centre))
                return "the picture runs off the printable area";
            // Counts both missing ink and ink where the picture is white.
            wrong += Dark(area, centre.x(), centre.y()) != Black(picture, x, y);
        }
    if (wrong)
        return QString("%1 raster pixels differ on the page").arg(wrong);
    // Written only once every check has passed, so a failure leaves the caller's placement
    // untouched.
    if (found)
        *found = {dots, origin, origin.y() + picture.height() * dots};
    return {};
}

bool InkInRows(const QImage& area, int from, int to) {
    // Clamping lets callers pass rows beyond the image; an empty range gives false.
    for (int y = std::max(from, 0); y < std::min(to, area.height()); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (Dark(area, x, y))
                return true;
    return false;
}

} // namespace PdfPage
