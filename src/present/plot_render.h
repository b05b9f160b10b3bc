#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <string>
#include <tl/expected.hpp>

#include "capture/plot.h"
#include "present/mono_picture.h"
#include "present/picture_page.h"
#include "present/plot_frame.h"
#include "present/plot_style.h"
#include "present/plot_svg.h"

class QIODevice;
class QPainter;

// Drawing a plot: pens as colours and widths, line types as dashes, fills
// solid, shaded, hatched or patterned, labels in the stroke font, each
// clipped to its window. The picture shows the plot's frame (plot_frame.h)
// fitted into it, turned as the style says; a turned plot is drawn turned,
// at full sharpness. The work is bounded: dashes too fine to see are drawn
// solid, hatching too fine is shaded, figures wholly under a later solid
// fill over the whole picture are passed over, and at most
// kMaxDrawnGlyphs characters are drawn.

// Where the plot's frame lands in target, turned: the largest rectangle of
// its aspect that fits, centred. Empty when either is empty.
QRectF PlotPlacement(const Plot& plot, const QRectF& target, const PlotStyle& style = {});

// Plotter units to target's units for the plot placed, turned and fitted
// into target.
QTransform PlotToTarget(const Plot& plot, const QRectF& target, const PlotStyle& style);

// Paints the plot onto a started painter, fitted into target as
// PlotPlacement says, clipped to its frame. The painter's state is kept.
void PaintPlot(QPainter& painter, const Plot& plot, const PlotStyle& style, const QRectF& target);

// The plot as a picture on white, antialiased (Format_RGB32): size is the
// upright picture's, PlotPictureSize the one made.
QImage RenderPlotImage(const Plot& plot, const PlotStyle& style,
                       QSize size = kDefaultPlotImageSize);

// The plot in black and white, 1 bit a pixel, for the formats without
// colour (PBM): every pen black, no antialiasing.
MonoPicture RenderPlotMono(const Plot& plot, const PlotStyle& style,
                           QSize size = kDefaultPlotImageSize);

// Paints the plot's page on a started painter whose device is a page in
// device dots (a QPrinter, its preview, a QPdfWriter): scaled to the
// printable area keeping its aspect, at the top, the caption below, as a
// picture's page. The page the PDF export, printing and the preview share.
void PaintPlotPage(QPainter& painter, const Plot& plot, const PlotStyle& style,
                   const PageOptions& options);

// The plot as a one-page PDF, as vectors, on a page turned as the picture
// is: landscape for a picture wider than high. Says why when it cannot.
tl::expected<void, std::string> WritePlotPdf(const Plot& plot, const PlotStyle& style,
                                             const PageOptions& options, QIODevice& device);
