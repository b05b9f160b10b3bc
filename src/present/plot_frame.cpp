/*
 * Works out which rectangle of plotter units a picture shows. Strokes and labels each get a
 * bounding box, which is cut to their window and joined into PlotExtent; PlotFrame and
 * PlotReachesBeyondPaper both start from that extent, so the picture and the notice agree on what
 * counts as drawn. Nothing is kept between calls: each one walks the strokes and labels again.
 */
#include "present/plot_frame.h"

#include <algorithm>
#include <cmath>

namespace {

// A glyph's reach in its cell, as the stroke font draws it: descenders
// below the baseline, brackets and accents above the capitals.
constexpr double kGlyphBottom = -0.4, kGlyphTop = 1.2;

PlotRect StrokeExtent(const PlotStroke& stroke) {
    PlotRect box;
    for (const PlotPoint& p : stroke.points)
        box.Add(p);
    // The points are the middle of the line, so the ink reaches half a width further: 6 units for
    // a pen without a width.
    const double half = (stroke.width > 0 ? stroke.width : kPlotPenWidth) / 2;
    if (!box.Empty()) {
        box.min = {box.min.x - half, box.min.y - half};
        box.max = {box.max.x + half, box.max.y + half};
    }
    return box;
}

PlotRect LabelExtent(const PlotLabel& label) {
    PlotRect box;
    // The last character adds its cell, not its advance: three characters with advance 15 and
    // width 10 reach 2 * 15 + 10 = 40.
    const double length =
        std::max(0.0, static_cast<double>(label.text.size()) - 1) * label.advance + label.charWidth;
    for (const double across : {kGlyphBottom, kGlyphTop})
        for (const double along : {0.0, length}) {
            const double h = across * label.charHeight;
            const double a = along + h * label.slant;
            // The slanted cell is turned by the direction: (1, 0) keeps h on y, while (0, 1) sends
            // a up and h to the left.
            box.Add(PlotPoint{label.start.x + a * label.directionX - h * label.directionY,
                              label.start.y + a * label.directionY + h * label.directionX});
        }
    return box;
}

PlotRect Clipped(const Plot& plot, PlotRect box, int window) {
    // An index outside the list, negative ones included, means no clipping.
    if (window >= 0 && static_cast<std::size_t>(window) < plot.windows.size())
        box = box.Intersected(plot.windows[static_cast<std::size_t>(window)]);
    return box;
}

bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

} // namespace

PlotRect PlotExtent(const Plot& plot) {
    PlotRect extent;
    // A stroke of fewer than two points is not drawn by PlotPainter either, so it must not widen
    // the picture.
    for (const PlotStroke& stroke : plot.strokes)
        if (stroke.points.size() >= 2)
            extent.Add(Clipped(plot, StrokeExtent(stroke), stroke.window));
    for (const PlotLabel& label : plot.labels)
        if (!Blank(label.text))
            extent.Add(Clipped(plot, LabelExtent(label), label.window));
    return extent;
}

PlotRect PlotFrame(const Plot& plot, PlotFit fit) {
    const PlotRect paper = plot.Paper();
    const PlotRect extent = PlotExtent(plot);
    if (fit == PlotFit::Drawing && !extent.Empty()) {
        // A margin of 2 % of the larger side, so that lines at the edge
        // keep their round ends.
        const double margin = std::max({extent.Width(), extent.Height(), 40.0}) * 0.02;
        // The 40 in the margin keeps it at 0.8 units or more for a tiny drawing; a drawing 1000
        // units wide gets 20.
        return {{extent.min.x - margin, extent.min.y - margin},
                {extent.max.x + margin, extent.max.y + margin}};
    }
    PlotRect frame = paper;
    frame.Add(extent);
    return frame;
}

bool PlotReachesBeyondPaper(const Plot& plot) {
    const PlotRect extent = PlotExtent(plot);
    if (extent.Empty())
        return false;
    // Half a pen's width past the edge is a line drawn on it.
    const PlotRect paper = plot.Paper();
    const double slack = kPlotPenWidth;
    return extent.min.x < paper.min.x - slack || extent.min.y < paper.min.y - slack ||
           extent.max.x > paper.max.x + slack || extent.max.y > paper.max.y + slack;
}

std::vector<std::string> PlotNotices(const Plot& plot) {
    std::vector<std::string> notices;
    if (PlotReachesBeyondPaper(plot))
        notices.emplace_back(kPlotBeyondPaperNotice);
    // Spaces are left out because the painter skips them without counting them.
    std::size_t glyphs = 0;
    for (const PlotLabel& label : plot.labels)
        glyphs += static_cast<std::size_t>(
            std::count_if(label.text.begin(), label.text.end(), [](char c) { return c != ' '; }));
    if (glyphs > kMaxDrawnGlyphs)
        notices.push_back("The plot's labels hold " + std::to_string(glyphs) +
                          " characters; the first " + std::to_string(kMaxDrawnGlyphs) +
                          " are drawn.");
    return notices;
}

QSize PlotPictureSize(QSize size, int rotation) {
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}
