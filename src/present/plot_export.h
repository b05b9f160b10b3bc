#pragma once

#include <QSize>
#include <string>
#include <tl/expected.hpp>

#include "capture/plot.h"
#include "present/picture_page.h"
#include "present/plot_render.h"

class QIODevice;

// How a plot becomes a file: its colours, turn and fit, the size of
// raster images (upright; turned a quarter, width and height swap) and
// the PDF page's caption.
struct PlotImageOptions {
    PenColours colours;
    QSize size = kDefaultPlotImageSize;
    PageOptions page;
    int rotation = 0; // clockwise
    PlotFit fit = PlotFit::Paper;

    PlotStyle Style() const { return {colours, rotation, fit}; }
};

// The name of the format a plot is written in for path's extension
// ("SVG", "PNG", ...), as the encoder table names it; empty when the
// extension names none.
std::string PlotFormatName(const std::string& path);

// Writes the plot onto device in the format path's extension selects:
// SVG and PDF as vectors, PBM in black and white, PNG and GIF on a palette
// (plot_palette.h), the other image formats in full colour, all raster
// formats at options.size. Says why when it cannot.
tl::expected<void, std::string> WritePlot(const Plot& plot, const std::string& path,
                                          const PlotImageOptions& options, QIODevice& device);
