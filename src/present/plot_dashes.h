#pragma once

#include <functional>
#include <vector>

#include "capture/plot.h"

// Line types as dashes: the patterns, and the walk that cuts a line into
// its dashes one at a time, so that a long dashed line needs no more
// memory than a short one.

// A line type's pattern as fractions of its length: drawn, gap, drawn,
// gap, ...; a drawn part of 0 is a dot. Empty for a solid line (and for
// type 0, dots at the points only).
const std::vector<double>& PlotLinePattern(const Plot& plot, int lineType);

// The shortest pattern drawn as dashes, in device pixels: a finer one
// looks solid and is drawn so.
inline constexpr double kMinPatternPixels = 4;

// Whether the stroke is drawn as dashes when one plotter unit is scale
// device units.
bool DashesShow(const Plot& plot, const PlotStroke& stroke, double scale);

// Cuts the polyline into the pattern's dashes, the pattern going on round
// corners, each dash shortened by the pen's width so that its round ends
// ink the pattern's length (a dash no longer than the width is a dot).
// Each piece of a dash between two points goes to emit, a dot as a piece
// of no length.
void DashLine(const std::vector<PlotPoint>& points, const std::vector<double>& pattern,
              double patternLength, double penWidth,
              const std::function<void(PlotPoint, PlotPoint)>& emit);
