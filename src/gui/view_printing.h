#pragma once

#include <QImage>

#include "present/picture_page.h"

class QPrinter;

inline constexpr const char* kPrintJobFailedText = "Could not start print job.";

// Prints exactly one page: the picture laid out as options say (scaled to
// the printable area with a caption below it, or one printer dot per
// pixel), the page that the print preview and the PDF export show too.
// Throws CMessageException(kPrintJobFailedText) when the job cannot start.
void PrintPage(QPrinter& printer, const QImage& image, const PageOptions& options);
