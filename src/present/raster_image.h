#pragma once

#include <QColor>
#include <QImage>

#include "capture/screen_raster.h"

// The raster's picture (mono_picture.h) as a QImage for the view, the
// clipboard and printing: QImage::Format_Mono, colour 0 the background,
// 1 black, with the same drawing rules, turn and sizes.

// What the view paints (RenderScreenBits): the picture, or the classic
// picture kDrawnColumns wide; a null image when there are no rows.
QImage RenderScreen(const RasterView& raster, QColor background = Qt::white);

// The picture of m_nWidth x m_nRows (RenderPictureBits), the one the
// clipboard, the export and printing use, turned as raster.rotation says:
// 1 x 1 background when either size is 0 or less.
QImage RenderPicture(const RasterView& raster, QColor background = Qt::white);
