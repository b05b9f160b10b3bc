#pragma once

#include <QImage>

class QPrinter;

inline constexpr const char* kPrintJobFailedText = "Could not start print job.";

// Prints exactly one page: image at one pixel per printer dot at the
// top-left of the printable area, nothing else. Throws
// CMessageException(kPrintJobFailedText) when the job cannot start.
void PrintPage(QPrinter& printer, const QImage& image);

// Paints the page on an already started painter (the print preview).
class QPainter;
void PaintPage(QPainter& painter, const QImage& image);
