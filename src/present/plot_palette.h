#pragma once

#include <QColor>
#include <QImage>
#include <vector>

#include "capture/plot.h"
#include "present/palette_picture.h"
#include "present/plot_render.h"

// A plot's antialiased image on a palette of at most 256 colours, for
// the palette formats (PNG, GIF): white paper, then each ink the plot uses
// blended with white in even steps, so every edge keeps its smoothing.
// A pixel takes the nearest entry; the paper, most of a plot, is found at
// once.

// The colours the plot's pens draw in, each once, in order of first use.
std::vector<QColor> PlotInks(const Plot& plot, const PenColours& colours);

// image (as RenderPlotImage draws it) on the palette of inks.
PalettePicture PlotPalettePicture(const QImage& image, const std::vector<QColor>& inks);
