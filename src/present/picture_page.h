#pragma once

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRect>
#include <functional>
#include <string>
#include <tl/expected.hpp>

#include "present/picture_info.h"

class QIODevice;
class QPainter;

// The printed page of the picture, shared by printing, its preview and the
// PDF export, so that all three put the same page on paper.
struct PageOptions {
    // Printed below the picture in small type; empty for none.
    std::string caption;
    // The old placement: one device dot per raster pixel at the top-left of
    // the printable area, in place of the picture scaled to the page.
    bool oneDotPerPixel = false;
    // What a saved file says of the picture (PNG text chunks, the PDF's
    // metadata): a capture's time, source and instrument.
    PictureInfo info{};
};

// Where a picture of size `picture` lands on a printable area of size
// `area` (device dots) when `below` dots under it are kept for the
// caption. Scaled: the largest size that fits, keeping the aspect, at a
// whole number of dots per pixel when that is at least 1 (crisp pixels),
// at the top and centred. One dot per pixel: the picture's own size at the
// top-left. An empty picture or area gives an empty rectangle.
QRect PicturePlacement(QSize picture, QSize area, int below, bool oneDotPerPixel);

// Paints the page on a started painter whose device is a page in device
// dots with its origin at the top-left of the printable area (a QPrinter,
// its preview, a QPdfWriter). A null picture paints only the caption.
// Pictures scaled by a whole factor are drawn without smoothing; a picture
// larger than the page is scaled down smoothly.
void PaintPicturePage(QPainter& painter, const QImage& picture, const PageOptions& options);

// The dots kept below a picture on painter's page for the caption: none
// without one.
int CaptionSpace(QPainter& painter, const PageOptions& options);

// Paints the caption in its place: below pictureBottom (the first dot row
// under the picture), at the top of the page when that is negative.
void PaintCaption(QPainter& painter, const PageOptions& options, int pictureBottom);

// The system's default paper: the PAPERSIZE environment variable, else
// /etc/papersize, else the locale's (Letter where US measures are used, A4
// elsewhere). A name that is no known paper is passed over.
QPageSize DefaultPaperSize();

// Writes the page as a one-page PDF through Qt's PDF writer onto device,
// on the default paper with the writer's own margins and resolution,
// landscape for a picture wider than high. It needs a QGuiApplication
// (for the caption's fonts). Says why when it cannot.
tl::expected<void, std::string> WritePicturePdf(const QImage& picture, const PageOptions& options,
                                                QIODevice& device);

// Writes one PDF page, titled title, painted by paint, on the default paper
// turned as orientation says, as WritePicturePdf does; the one place every
// PDF page is made. The info goes into the document's XMP metadata
// (xmp:CreateDate, dc:source, dc:description) and its document information
// (pdf_info.h) beside the title and the creator "Zorvik".
tl::expected<void, std::string>
WritePdfPage(const std::string& title, const std::function<void(QPainter&)>& paint,
             QIODevice& device, QPageLayout::Orientation orientation = QPageLayout::Portrait,
             const PictureInfo& info = {});
