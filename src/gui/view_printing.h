#pragma once

#include <QImage>
#include <functional>

#include "present/picture_page.h"

class QPainter;
class QPrinter;

inline constexpr const char* kPrintJobFailedText = "Could not start print job.";

// Prints exactly one page: the picture laid out as options say (scaled to
// the printable area with a caption below it, or one printer dot per
// pixel), the page that the print preview and the PDF export show too.
// Throws CMessageException(kPrintJobFailedText) when the job cannot start.
void PrintPage(QPrinter& printer, const QImage& image, const PageOptions& options);

// Prints exactly one page painted by paintPage (on a started painter on
// the printer, as PrintPage paints a picture's page). Throws as PrintPage.
void PrintPage(QPrinter& printer, const std::function<void(QPainter&)>& paintPage);
