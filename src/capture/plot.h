#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A plot: what an HP-GL stream draws, in plotter units (0.025 mm), x to the
// right and y up, as on the plotter's paper. The second kind of picture
// beside the raster.

struct PlotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// One polyline drawn with one pen: a line (two points or more) or, when
// filled, a closed polygon whose inside is inked.
struct PlotStroke {
    int pen = 1;              // 1..8; pen 0 draws nothing and is never stored
    int lineType = -1;        // -1 solid, 0..6 the HP-GL line types
    double patternLength = 0; // the length of one pattern, plotter units
    bool filled = false;
    std::vector<PlotPoint> points;
};

// One label, set in the stroke font: character i's cell starts at
// start + i * advance along the direction; the cell is charWidth wide and
// charHeight high (SI/SR), the glyph's baseline on the cell's bottom.
struct PlotLabel {
    int pen = 1;
    std::string text;         // printable characters only; control characters are dropped
    PlotPoint start;          // the lower-left corner of the first cell, after LO
    double directionX = 1;    // unit vector of the run (DI/DR)
    double directionY = 0;
    double charWidth = 0;     // plotter units
    double charHeight = 0;
    double advance = 0;       // from one cell to the next, plotter units (1.5 x width)
};

struct Plot {
    std::vector<PlotStroke> strokes;
    std::vector<PlotLabel> labels;
    // The scaling points (IP) and the hard-clip limits of a 7470A on A4/letter.
    PlotPoint p1{250, 279};
    PlotPoint p2{10250, 7479};
    PlotPoint hardClipMin{0, 0};
    PlotPoint hardClipMax{10900, 7650};
    // Instructions skipped because they are not known.
    int unknownInstructions = 0;

    // Line segments drawn (filled outlines included).
    std::size_t Vectors() const {
        std::size_t n = 0;
        for (const PlotStroke& stroke : strokes)
            n += stroke.points.size() > 1 ? stroke.points.size() - 1 : 0;
        return n;
    }
    bool HasDrawn() const { return Vectors() > 0 || !labels.empty(); }
};

// Caps that bound a plot's memory whatever a stream says.
inline constexpr std::size_t kMaxPlotPoints = 2'000'000;
inline constexpr std::size_t kMaxPlotLabels = 100'000;
inline constexpr std::size_t kMaxLabelLength = 1000;
// Coordinates are clamped to this range, plotter units.
inline constexpr double kMaxPlotCoordinate = 1'000'000;
