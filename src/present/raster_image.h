#pragma once

#include <QColor>
#include <QImage>

#include "capture/screen_raster.h"

// The raster's picture (mono_picture.h) as a QImage for the view, the
// clipboard and printing: QImage::Format_Mono, colour 0 the background,
// 1 black, with the same drawing rules and sizes.

// The whole drawable raster, kDrawnColumns x min(m_nRows, 500); a null
// image when there are no rows. This is what the view paints.
QImage RenderScreen(const RasterView& raster, QColor background = Qt::white);

// The picture of m_nWidth x m_nRows, the size the clipboard and the export
// use: the width capped at 800 (the store's width), columns beyond the
// drawn 575 in the background; 1 x 1 background when either size is 0 or
// less.
QImage RenderPicture(const RasterView& raster, QColor background = Qt::white);
