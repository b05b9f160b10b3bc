#pragma once

#include <QSize>
#include <string>
#include <vector>

#include "capture/plot.h"
#include "present/plot_style.h"

// What a plot's picture shows: the plotter's paper, and when the drawing
// reaches beyond it, the drawing too, so that nothing drawn is cut off.

// A plotter pen's line, 0.3 mm, in plotter units (0.025 mm): the width of
// every line whose pen the plot gives no width.
inline constexpr double kPlotPenWidth = 12;

// The most characters drawn for one plot: labels past it are not drawn.
inline constexpr std::size_t kMaxDrawnGlyphs = 50'000;

// Said when a plot is drawn past its paper.
inline constexpr const char* kPlotBeyondPaperNotice =
    "The plot reaches beyond the plotter's paper; it is drawn whole.";

// The extent of what is drawn, in plotter units: lines and fills with
// their pens' width, labels by their character cells, each within the
// window that clips it. Empty when nothing is drawn.
PlotRect PlotExtent(const Plot& plot);

// The part of the paper the picture shows: the paper (the hard-clip
// limits) grown to the extent; with PlotFit::Drawing the extent alone
// with a small margin (the paper when nothing is drawn).
PlotRect PlotFrame(const Plot& plot, PlotFit fit);

// Whether something is drawn beyond the paper.
bool PlotReachesBeyondPaper(const Plot& plot);

// What the user is told about how the plot is drawn: that it reaches
// beyond the paper, that only the first characters are drawn.
std::vector<std::string> PlotNotices(const Plot& plot);

// The size of a plot's picture for an image size and turn: width and
// height swapped for a quarter turn.
QSize PlotPictureSize(QSize size, int rotation);
