#include "gui/view_printing.h"

#include <QPainter>
#include <QPrinter>

#include "base/exception.h"

void PaintPage(QPainter& painter, const QImage& image) {
    // The printer painter works in device units with the origin at the
    // top-left of the printable area: drawing the image unscaled puts one
    // raster pixel on one printer dot.
    if (!image.isNull())
        painter.drawImage(QPoint(0, 0), image);
}

void PrintPage(QPrinter& printer, const QImage& image) {
    // No page count is set: one page, whatever the print dialog's range.
    printer.setFromTo(0, 0);
    printer.setPrintRange(QPrinter::AllPages);
    QPainter painter;
    if (!painter.begin(&printer))
        throw CMessageException(kPrintJobFailedText);
    PaintPage(painter, image);
    if (!painter.end())
        throw CMessageException(kPrintJobFailedText);
}
