#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <array>
#include <string>
#include <tl/expected.hpp>

#include "base/settings_keys.h"
#include "capture/plot.h"
#include "present/mono_picture.h"
#include "present/picture_page.h"

class QIODevice;
class QPainter;

// Drawing a plot: pens as colours, line types as dashes, labels in the
// stroke font. The plot is fitted to its hard-clip area, the paper the
// plotter can reach, so every plot of one plotter lands the same way and
// what the plotter could not draw is clipped as it would be.

// The colour each pen draws in: pens 1..8, or all black (monochrome).
struct PenColours {
    std::array<QColor, 8> pens = {
        QColor(0, 0, 0),     // 1 black
        QColor(220, 0, 0),   // 2 red
        QColor(0, 150, 0),   // 3 green
        QColor(0, 0, 220),   // 4 blue
        QColor(190, 0, 190), // 5 magenta
        QColor(0, 150, 170), // 6 cyan, darkened to show on white paper
        QColor(230, 130, 0), // 7 orange in place of yellow
        QColor(130, 70, 20), // 8 brown
    };
    bool monochrome = false;

    QColor For(int pen) const;
    bool operator==(const PenColours&) const = default;
};

inline constexpr QSize kDefaultPlotImageSize{SettingsKeys::kDefaultPlotWidth,
                                             SettingsKeys::kDefaultPlotHeight};

// Where the plot's hard-clip area lands in target: the largest rectangle
// of its aspect that fits, centred. Empty when either is empty.
QRectF PlotPlacement(const Plot& plot, const QRectF& target);

// Paints the plot onto a started painter, fitted into target as
// PlotPlacement says, y up, clipped to the hard-clip area. The painter's
// state is kept.
void PaintPlot(QPainter& painter, const Plot& plot, const PenColours& colours,
               const QRectF& target);

// The plot as a size picture on white, antialiased (Format_RGB32).
QImage RenderPlotImage(const Plot& plot, const PenColours& colours,
                       QSize size = kDefaultPlotImageSize);

// The plot in black and white, 1 bit a pixel, for the formats without
// colour (PBM): every pen black, no antialiasing.
MonoPicture RenderPlotMono(const Plot& plot, QSize size = kDefaultPlotImageSize);

// The plot as an SVG document of size (its view box) onto device, as
// vectors, or why not.
tl::expected<void, std::string> WritePlotSvg(const Plot& plot, const PenColours& colours,
                                             QSize size, QIODevice& device);

// Paints the plot's page on a started painter whose device is a page in
// device dots (a QPrinter, its preview, a QPdfWriter): scaled to the
// printable width keeping its aspect, at the top, the caption below, as a
// picture's page. The page the PDF export, printing and the preview share.
void PaintPlotPage(QPainter& painter, const Plot& plot, const PenColours& colours,
                   const PageOptions& options);

// The plot as a one-page PDF, as vectors: scaled to the printable width
// keeping its aspect, at the top, the caption below, as a picture's page.
tl::expected<void, std::string> WritePlotPdf(const Plot& plot, const PenColours& colours,
                                             const PageOptions& options, QIODevice& device);
