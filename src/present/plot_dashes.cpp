/*
 * Cuts a polyline into the dashes of its line type. PlotLinePattern picks the pattern, DashesShow
 * tells whether it is coarse enough to be seen at the given scale, and DashLine walks the line by
 * arc length, passing each dash to emit. The pattern runs on through corners instead of restarting
 * there.
 */
#include "present/plot_dashes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Entries alternate dash and gap, as fractions of the pattern length; each non-empty row adds up
// to 1, and a dash of 0 is a dot.
const std::array<std::vector<double>, 9>& Patterns() {
    static const std::array<std::vector<double>, 9> patterns = {{
        {},                             // 0: dots at the points only
        {0, 1},                         // 1: a dot at each pattern's start
        {0.5, 0.5},                     // 2
        {0.7, 0.3},                     // 3
        {0.8, 0.1, 0, 0.1},             // 4
        {0.7, 0.1, 0.1, 0.1},           // 5
        {0.5, 0.1, 0.1, 0.1, 0.1, 0.1}, // 6
        {0.7, 0.1, 0, 0.1, 0, 0.1},     // 7: a dash and two dots
        {0.5, 0.1, 0, 0.1, 0.2, 0.1},   // 8: long and short dashes, a dot between
    }};
    return patterns;
}

// Where along the polyline a walk stands: segment i, which begins at
// arc length `begin`.
struct Cursor {
    // i and begin must change together and only move forward, so DashLine asks for arc lengths in
    // rising order.
    const std::vector<PlotPoint>& points;
    std::size_t i = 1;
    double begin = 0;

    double Length(std::size_t k) const {
        return std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
    }
    // Moves to the segment holding arc length s (the last one past the end).
    void MoveTo(double s) {
        while (i + 1 < points.size() && begin + Length(i) < s) {
            begin += Length(i);
            ++i;
        }
    }
    PlotPoint At(double s) const {
        const double length = Length(i);
        // Two equal points make a segment of length 0; t is then 0 and the division is skipped.
        const double t = length > 0 ? std::clamp((s - begin) / length, 0.0, 1.0) : 0;
        const PlotPoint a = points[i - 1], b = points[i];
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
};

} // namespace

const std::vector<double>& PlotLinePattern(const Plot& plot, int lineType) {
    static const std::vector<double> solid;
    if (lineType >= kUserLineType) {
        const auto index = static_cast<std::size_t>(lineType - kUserLineType);
        return index < plot.userLineTypes.size() ? plot.userLineTypes[index] : solid;
    }
    // Type 0 and numbers with no pattern both give an empty list, so DashesShow is false for them.
    return lineType >= 0 && lineType < 9 ? Patterns()[static_cast<std::size_t>(lineType)] : solid;
}

bool DashesShow(const Plot& plot, const PlotStroke& stroke, double scale) {
    return !PlotLinePattern(plot, stroke.lineType).empty() && std::isfinite(stroke.patternLength) &&
           stroke.patternLength * scale >= kMinPatternPixels;
}

void DashLine(const std::vector<PlotPoint>& points, const std::vector<double>& pattern,
              double patternLength, double penWidth,
              const std::function<void(PlotPoint, PlotPoint)>& emit) {
    // The negated test turns away a NaN length as well.
    if (points.size() < 2 || pattern.empty() || !(patternLength > 0))
        return;
    Cursor cursor{points};
    double total = 0;
    for (std::size_t k = 1; k < points.size(); ++k)
        total += cursor.Length(k);
    const double half = penWidth / 2;
    double s = 0;
    std::size_t part = 0;
    while (s < total) {
        const double length = pattern[part] * patternLength;
        if (part % 2 == 0) {
            double a = s, b = std::min(s + length, total);
            // A dash longer than the pen is wide gives up half a width at each end, leaving room
            // for the pen's own ends: 0 to 12 with pen 2 is drawn from 1 to 11. Any other shrinks
            // to a point in its middle.
            if (b - a > penWidth) {
                a += half;
                b -= half;
            } else {
                a = b = (a + b) / 2;
            }
            cursor.MoveTo(a);
            PlotPoint from = cursor.At(a);
            // On the line (0,0), (10,0), (10,10) that dash goes out as (1,0)-(10,0) and
            // (10,0)-(10,1), so it bends with the line.
            while (cursor.i + 1 < points.size() && cursor.begin + cursor.Length(cursor.i) < b) {
                const PlotPoint corner = points[cursor.i];
                emit(from, corner);
                from = corner;
                cursor.begin += cursor.Length(cursor.i);
                ++cursor.i;
            }
            emit(from, cursor.At(b));
        }
        s += length;
        part = (part + 1) % pattern.size();
    }
}
