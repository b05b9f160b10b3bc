#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

// A one-page PDF read back through poppler's tools (pdfinfo, pdftoppm,
// pdftotext), for the tests of the printed page.
namespace PdfPage {

// Whether poppler-utils are installed (tests QSKIP otherwise).
bool ToolsThere();

// The number of pages and the first page's size in points (pdfinfo).
int Pages(const QString& pdf);
QSizeF PageSizePoints(const QString& pdf);
// The text on the page (pdftotext), trimmed.
QString Text(const QString& pdf);

// The part `crop` (in dots at dpi, from the page's top-left corner) of the
// first page, rendered at dpi in grey levels; null when it fails.
QImage Render(const QString& pdf, int dpi, const QRect& crop);

// Where the picture was found on a rendered printable area.
struct Placement {
    int dots = 0;   // device dots per raster pixel
    QPoint origin;  // the picture's top-left corner in the area
    int bottom = 0; // the first row below the picture
};

// Checks that `area` (the printable area rendered at the device's
// resolution, its top-left corner at (0, 0), `printableWidth` dots wide)
// shows `picture` (Format_Mono, index 1 black) at a whole number of dots
// per pixel, spanning the printable width within one dot per raster pixel
// (or, given the printable height, as high as fits with a caption of at
// most `captionRoom` dots below), centred and at the top, every raster
// pixel as it is. Returns what is wrong, or an empty text; found gets the
// placement.
QString CheckScaledPicture(const QImage& area, int printableWidth, const QImage& picture,
                           Placement* found = nullptr, int printableHeight = 0,
                           int captionRoom = 0);

// Whether anything is inked in rows from..to-1 of area.
bool InkInRows(const QImage& area, int from, int to);

} // namespace PdfPage
