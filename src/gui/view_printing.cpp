/*
 * Runs a print job of one page: the image overload wraps its painting in a callback for the other,
 * which starts the painter, calls back once and ends it.
 */
#include "gui/view_printing.h"

#include <QPainter>
#include <QPrinter>

#include "base/exception.h"

void PrintPage(QPrinter& printer, const QImage& image, const PageOptions& options) {
    PrintPage(printer, [&](QPainter& painter) { PaintPicturePage(painter, image, options); });
}

void PrintPage(QPrinter& printer, const std::function<void(QPainter&)>& paintPage) {
    // No page count is set: one page, whatever the print dialog's range.
    printer.setFromTo(0, 0);
    printer.setPrintRange(QPrinter::AllPages);
    QPainter painter;
    if (!painter.begin(&printer))
        throw CMessageException(kPrintJobFailedText);
    paintPage(painter);
    // Failing to finish the job throws too.
    if (!painter.end())
        throw CMessageException(kPrintJobFailedText);
}
