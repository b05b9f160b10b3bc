/*
 * Picks a pen's colour: black in monochrome, else the plot's own, else one of the settings' eight.
 */
#include "present/plot_style.h"

#include <algorithm>

QColor PenColours::For(int pen) const {
    if (monochrome)
        return Qt::black;
    // Pen 9 gives index 0 again; pens below 1 count as pen 1.
    return pens[static_cast<std::size_t>((std::max(pen, 1) - 1) % 8)];
}

QColor PlotPenColour(const Plot& plot, const PenColours& colours, int pen) {
    const auto index = static_cast<std::size_t>(pen);
    if (!colours.monochrome && pen >= 0 && index < plot.penColourDefined.size() &&
        plot.penColourDefined[index]) {
        const PlotColour& c = plot.penColours[index];
        return QColor(c.r, c.g, c.b);
    }
    return colours.For(pen);
}
