#pragma once

#include <QColor>
#include <QSize>
#include <array>

#include "base/settings_keys.h"
#include "capture/plot.h"

// How a plot is drawn: the pens' colours, the turn and what the picture
// fits, as the settings give them.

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

    // Pens past 8 take the colours round again.
    QColor For(int pen) const;
    bool operator==(const PenColours&) const = default;
};

// What a plot's picture fits: the plotter's paper, grown to the drawing
// when it reaches beyond (the `PlotFit` setting's "paper"), or only what
// was drawn ("drawing"), so that a small or portrait plot fills it.
enum class PlotFit { Paper, Drawing };

struct PlotStyle {
    PenColours colours;
    int rotation = 0; // clockwise: 0, 90, 180 or 270
    PlotFit fit = PlotFit::Paper;

    PlotStyle() = default;
    // Colours alone: upright, fitted to the paper.
    PlotStyle(const PenColours& pens) : colours(pens) {} // NOLINT(google-explicit-constructor)
    PlotStyle(const PenColours& pens, int turn, PlotFit fitTo)
        : colours(pens), rotation(turn), fit(fitTo) {}
    bool operator==(const PlotStyle&) const = default;
};

// The colour pen draws in on this plot: the plot's own (PC) when it gives
// one and monochrome is off, else the settings'.
QColor PlotPenColour(const Plot& plot, const PenColours& colours, int pen);

inline constexpr QSize kDefaultPlotImageSize{SettingsKeys::kDefaultPlotWidth,
                                             SettingsKeys::kDefaultPlotHeight};
