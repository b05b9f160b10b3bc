#pragma once

#include <QSize>
#include <string>
#include <tl/expected.hpp>

#include "capture/plot.h"
#include "present/plot_style.h"

class QIODevice;

// Writes the plot as an SVG document of size (its view box; width and
// height swapped when turned a quarter), as vectors, onto device as it
// goes, so that its size in memory stays small whatever the plot holds.
// It draws what the painter draws (plot_render.h): the same frame, clips,
// dashes, fills and labels, and the same bounds on them. Says why when the
// device takes no more.
tl::expected<void, std::string> WritePlotSvg(const Plot& plot, const PlotStyle& style, QSize size,
                                             QIODevice& device);
