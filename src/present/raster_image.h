#pragma once

#include <QColor>
#include <QImage>

class CZorvikApp;

// The one picture of the screen raster that the view paints and the
// clipboard, the export and the command line take: rows below m_nRows,
// bytes 0..71 of each row, raster column c at x = c - 1, black on the
// window colour. QImage::Format_Mono, colour 0 the background, 1 black.

// The whole drawable raster, kDrawnColumns x min(m_nRows, 500); a null
// image when there are no rows. This is what the view paints.
QImage RenderScreen(const CZorvikApp& app, QColor background = Qt::white);

// The picture of m_nWidth x m_nRows, the size the clipboard and the export
// use: the width capped at 800 (the store's width), columns beyond the
// drawn 575 in the background; 1 x 1 background when either size is 0 or
// less.
QImage RenderPicture(const CZorvikApp& app, QColor background = Qt::white);
