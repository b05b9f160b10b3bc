#pragma once

#include <QImage>
#include <QSize>

// A blank image for a large picture (a plot drawn at several megapixels),
// filled with fill. Its memory is asked of the system in large pages where
// the system offers them: a process that draws one picture and ends spends
// more time taking a fresh megabyte page by small page than drawing into
// it. Null when the memory cannot be had.
QImage NewLargeImage(QSize size, QImage::Format format, QRgb fill);
