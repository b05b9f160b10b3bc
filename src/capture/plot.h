#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A plot: what an HP-GL stream draws, in plotter units (0.025 mm), x to the
// right and y up, as on the plotter's paper. The second kind of picture
// beside the raster. Coordinates are the paper's own: a plot drawn in a
// turned coordinate system (RO) is stored as it lands on the paper.

struct PlotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// The HP 7470A on A4/letter paper: where its scaling points P1 and P2 sit
// after power-up or IN, and the hard-clip limits, the part of the paper
// its pen can reach. The plotter's answers and the parser's defaults both
// come from here.
inline constexpr PlotPoint kDefaultP1{250, 279};
inline constexpr PlotPoint kDefaultP2{10250, 7479};
inline constexpr PlotPoint kHardClipMin{0, 0};
inline constexpr PlotPoint kHardClipMax{10900, 7650};

// An axis-aligned rectangle in plotter units; empty when min exceeds max.
struct PlotRect {
    PlotPoint min{1, 1};
    PlotPoint max{0, 0};

    bool Empty() const { return min.x > max.x || min.y > max.y; }
    double Width() const { return Empty() ? 0 : max.x - min.x; }
    double Height() const { return Empty() ? 0 : max.y - min.y; }
    void Add(PlotPoint p) {
        if (Empty()) {
            min = max = p;
            return;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    void Add(const PlotRect& r) {
        if (!r.Empty()) {
            Add(r.min);
            Add(r.max);
        }
    }
    PlotRect Intersected(const PlotRect& r) const {
        return {{std::max(min.x, r.min.x), std::max(min.y, r.min.y)},
                {std::min(max.x, r.max.x), std::min(max.y, r.max.y)}};
    }
    bool Contains(const PlotRect& r) const {
        return !r.Empty() && !Empty() && r.min.x >= min.x && r.min.y >= min.y && r.max.x <= max.x &&
               r.max.y <= max.y;
    }
    bool operator==(const PlotRect&) const = default;
};

// How a filled stroke's inside is inked (FT, RF).
enum class PlotFillKind : uint8_t {
    Solid,
    Hatch,      // parallel lines `spacing` apart at `angle`
    CrossHatch, // the same, and again a quarter turn on
    Shade,      // the pen's colour at `shade` percent
    Pattern,    // Plot::patterns[pattern], tiled
};

struct PlotFill {
    PlotFillKind kind = PlotFillKind::Solid;
    double spacing = 0;   // plotter units, for hatching
    double angle = 0;     // degrees counter-clockwise from x, on the paper
    double shade = 100;   // percent, for Shade
    int pattern = -1;     // for Pattern
    double lineWidth = 0; // hatching's pen width (PT), plotter units; 0: the stroke's
    bool evenOdd = true;  // false: non-zero winding (FP 1)
    bool operator==(const PlotFill&) const = default;
};

// The ends and joins of a pen's lines (LA). Round is a plotter pen's own.
enum class PlotCap : uint8_t { Round, Butt, Square, Triangle };
enum class PlotJoin : uint8_t { Round, Miter, Bevel, None };

// One polyline drawn with one pen: a line (two points or more) or, when
// filled, a closed polygon whose inside is inked. A filled polygon made in
// polygon mode may hold several rings: rings lists where each ring after
// the first begins in points.
struct PlotStroke {
    int pen = 1;              // 1 and up; pen 0 draws nothing and is never stored
    int lineType = -1;        // -1 solid, 0..8 the HP-GL line types, kUserLineType + n UL's
    double patternLength = 0; // the length of one pattern, plotter units
    double width = 0;         // the pen's width, plotter units; 0: the plotter's pen
    PlotCap cap = PlotCap::Round;
    PlotJoin join = PlotJoin::Round;
    bool filled = false;
    PlotFill fill;   // how a filled stroke is inked
    int window = -1; // Plot::windows index that clips it (IW), -1 none
    std::vector<PlotPoint> points;
    std::vector<uint32_t> rings;
};

// Line types 0..8 are the plotter's; UL's own patterns follow from here,
// as indexes into Plot::userLineTypes.
inline constexpr int kUserLineType = 100;

// One label, set in the stroke font: character i's cell starts at
// start + i * advance along the direction; the cell is charWidth wide and
// charHeight high (SI/SR), the glyph's baseline on the cell's bottom, its
// upright leaning by slant (SL: the tangent of the angle).
struct PlotLabel {
    int pen = 1;
    std::string text;      // characters " " to "~"; kBoxGlyph for one the font lacks
    PlotPoint start;       // the lower-left corner of the first cell, after LO
    double directionX = 1; // unit vector of the run (DI/DR)
    double directionY = 0;
    double charWidth = 0; // plotter units
    double charHeight = 0;
    double advance = 0; // from one cell to the next, plotter units (1.5 x width)
    double slant = 0;
    double width = 0; // the pen's width, as a stroke's
    int window = -1;
};

// Drawn as an empty box: a character of a set the font does not hold.
inline constexpr char kBoxGlyph = '\x7f';

// A fill pattern (RF): width x height cells, row by row from the top, each
// the pen that inks it (0: none).
struct PlotPattern {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pens;
};

// A pen's colour given by the plot itself (PC).
struct PlotColour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PlotColour&) const = default;
};

struct Plot {
    std::vector<PlotStroke> strokes;
    std::vector<PlotLabel> labels;
    // The scaling points (IP), in the plotter's current coordinates, and
    // the hard-clip limits, the paper the pen reaches.
    PlotPoint p1 = kDefaultP1;
    PlotPoint p2 = kDefaultP2;
    PlotPoint hardClipMin = kHardClipMin;
    PlotPoint hardClipMax = kHardClipMax;
    // The windows (IW) strokes and labels are clipped to, on the paper.
    std::vector<PlotRect> windows;
    std::vector<std::vector<double>> userLineTypes; // UL: drawn, gap, ... as fractions
    std::vector<PlotPattern> patterns;              // RF
    // Colours the plot gives its pens (PC): index is the pen; `defined`
    // says which are given.
    std::vector<PlotColour> penColours;
    std::vector<bool> penColourDefined;
    // Instructions skipped because they are not known, and characters
    // drawn as a box because the font lacks them.
    int unknownInstructions = 0;
    int missingGlyphs = 0;

    PlotRect Paper() const { return {hardClipMin, hardClipMax}; }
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
inline constexpr std::size_t kMaxPlotWindows = 10'000;
inline constexpr std::size_t kMaxPlotPatterns = 64;
inline constexpr int kMaxPatternSide = 64;
inline constexpr int kMaxPlotPens = 256;
// Coordinates are clamped to this range, plotter units.
inline constexpr double kMaxPlotCoordinate = 1'000'000;
