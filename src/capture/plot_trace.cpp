#include "capture/plot_trace.h"

#include <algorithm>
#include <cmath>

// The graticule is found from the plot's axis-aligned lines: pieces of
// lines on one level (dotted lines too) are joined, lines of one span are
// grouped, and a group of horizontal lines and one of vertical lines that
// frame the same rectangle make a graticule when the lines (or, for a bare
// frame, the ticks on its edges) divide it at equal steps.

namespace {

struct Line {
    double at = 0;           // y of a horizontal line, x of a vertical one
    double from = 0, to = 0; // its extent along itself
};

struct Piece {
    double at, from, to;
};

// How far apart lines on one level may be and still be one line, and how
// far from axis-aligned a line may lean, in plotter units.
constexpr double kLevelTolerance = 3;
// The work is bounded whatever a plot holds: the longest lines each way
// that may frame or divide a graticule (a real plot has a few dozen), and
// the frames whose ticks are counted.
constexpr std::size_t kMaxGridLines = 4096;
constexpr int kMaxTickCounts = 64;

double PaperSize(const Plot& plot) {
    return std::max(plot.hardClipMax.x - plot.hardClipMin.x,
                    plot.hardClipMax.y - plot.hardClipMin.y);
}

// Joins pieces on one level whose gaps are small (dotted and dashed lines)
// into lines; keeps those at least minLength long.
std::vector<Line> JoinPieces(std::vector<Piece> pieces, double gap, double minLength) {
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.at < b.at || (a.at == b.at && a.from < b.from);
    });
    std::vector<Line> lines;
    std::size_t i = 0;
    while (i < pieces.size()) {
        // One level: pieces within the tolerance of the first.
        std::size_t end = i;
        while (end < pieces.size() && pieces[end].at - pieces[i].at <= kLevelTolerance)
            ++end;
        std::vector<Piece> level(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                                 pieces.begin() + static_cast<std::ptrdiff_t>(end));
        std::sort(level.begin(), level.end(),
                  [](const Piece& a, const Piece& b) { return a.from < b.from; });
        Line line{level[0].at, level[0].from, level[0].to};
        double sum = level[0].at;
        int count = 1;
        auto finish = [&] {
            line.at = sum / count;
            if (line.to - line.from >= minLength)
                lines.push_back(line);
        };
        for (std::size_t k = 1; k < level.size(); ++k) {
            if (level[k].from - line.to <= gap) {
                line.to = std::max(line.to, level[k].to);
                sum += level[k].at;
                ++count;
            } else {
                finish();
                line = {level[k].at, level[k].from, level[k].to};
                sum = level[k].at;
                count = 1;
            }
        }
        finish();
        i = end;
    }
    return lines;
}

// The longest lines, at most kMaxGridLines of them.
std::vector<Line> Longest(std::vector<Line> lines) {
    if (lines.size() > kMaxGridLines) {
        std::nth_element(
            lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kMaxGridLines), lines.end(),
            [](const Line& a, const Line& b) { return a.to - a.from > b.to - b.from; });
        lines.resize(kMaxGridLines);
    }
    return lines;
}

// Lines of one span, and where they stand across it.
struct SpanGroup {
    double from = 0, to = 0;
    std::vector<double> levels; // sorted
};

std::vector<SpanGroup> GroupBySpan(const std::vector<Line>& lines) {
    std::vector<SpanGroup> groups;
    for (const Line& line : lines) {
        const double tolerance = 0.015 * (line.to - line.from) + kLevelTolerance;
        auto same = [&](const SpanGroup& g) {
            return std::abs(g.from - line.from) <= tolerance &&
                   std::abs(g.to - line.to) <= tolerance;
        };
        const auto found = std::find_if(groups.begin(), groups.end(), same);
        if (found == groups.end())
            groups.push_back({line.from, line.to, {line.at}});
        else
            found->levels.push_back(line.at);
    }
    for (SpanGroup& g : groups)
        std::sort(g.levels.begin(), g.levels.end());
    return groups;
}

// The number of equal steps that positions (from the first to the last,
// both edges included) divide their range into, or 0 when they are not
// at equal steps. Instruments round grid lines to their units, so a gap
// may be off by a tenth of a step; a missing line is allowed, every gap
// being a whole number of steps.
int EqualSteps(std::vector<double> positions) {
    std::sort(positions.begin(), positions.end());
    if (positions.size() < 3)
        return 0;
    const double total = positions.back() - positions.front();
    std::vector<double> gaps;
    for (std::size_t i = 1; i < positions.size(); ++i)
        gaps.push_back(positions[i] - positions[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    const double median = gaps[gaps.size() / 2];
    if (median < total * 0.01)
        return 0;
    const int steps = static_cast<int>(std::lround(total / median));
    if (steps < 2 || steps > 100)
        return 0;
    const double step = total / steps;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const double ratio = (positions[i] - positions[i - 1]) / step;
        if (ratio < 0.5 || std::abs(ratio - std::round(ratio)) > 0.1)
            return 0;
    }
    return steps;
}

// Where sorted lines divide their range: lines closer than 2 % of it
// are one (a frame drawn just outside the outer grid lines), the outer
// grid line standing for the edge. The edges, and the steps between
// them (0 when they are not equal).
struct Division {
    double from = 0, to = 0;
    int steps = 0;
};

Division Divide(const std::vector<double>& levels) {
    Division division;
    if (levels.empty())
        return division;
    const double near = std::max(kLevelTolerance, 0.02 * (levels.back() - levels.front()));
    std::vector<std::vector<double>> clusters;
    for (const double level : levels) {
        if (clusters.empty() || level - clusters.back().back() > near)
            clusters.emplace_back();
        clusters.back().push_back(level);
    }
    division.from = clusters.front().back();
    division.to = clusters.back().front();
    std::vector<double> positions{division.from};
    for (std::size_t i = 1; i + 1 < clusters.size(); ++i) {
        double sum = 0;
        for (const double v : clusters[i])
            sum += v;
        positions.push_back(sum / static_cast<double>(clusters[i].size()));
    }
    if (clusters.size() > 1)
        positions.push_back(division.to);
    division.steps = EqualSteps(positions);
    return division;
}

// Ticks on a frame's edges: short lines across an edge, one end on it.
std::vector<double> Ticks(const std::vector<Piece>& across, double edgeA, double edgeB, double from,
                          double to, double maxLength) {
    std::vector<double> ticks{from, to};
    for (const Piece& p : across) {
        if (p.to - p.from > maxLength || p.at <= from + kLevelTolerance ||
            p.at >= to - kLevelTolerance)
            continue;
        // On an edge, or across it.
        auto touches = [&](double edge) {
            return p.from <= edge + 2 * kLevelTolerance && p.to >= edge - 2 * kLevelTolerance;
        };
        if (touches(edgeA) || touches(edgeB))
            ticks.push_back(p.at);
    }
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end(),
                            [](double a, double b) { return b - a <= kLevelTolerance; }),
                ticks.end());
    return ticks;
}

bool Near(double a, double b, double tolerance) {
    return std::abs(a - b) <= tolerance;
}

bool Straight(const std::vector<PlotPoint>& points);

std::optional<Graticule> FindGraticule(const Plot& plot) {
    const double size = PaperSize(plot);
    const double gap = 0.02 * size, minLength = 0.05 * size;
    std::vector<Piece> horizontal, vertical;
    for (const PlotStroke& stroke : plot.strokes) {
        if (stroke.filled)
            continue;
        // A line that may be a trace gives only its long pieces: the flat
        // stretches of a trace are no grid line, a grid drawn in one
        // serpentine line is.
        const bool mayBeTrace = stroke.points.size() >= kMinTracePoints && !Straight(stroke.points);
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            const PlotPoint a = stroke.points[i - 1], b = stroke.points[i];
            if (mayBeTrace && std::hypot(b.x - a.x, b.y - a.y) < minLength)
                continue;
            if (Near(a.y, b.y, kLevelTolerance))
                horizontal.push_back({(a.y + b.y) / 2, std::min(a.x, b.x), std::max(a.x, b.x)});
            if (Near(a.x, b.x, kLevelTolerance))
                vertical.push_back({(a.x + b.x) / 2, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    const std::vector<SpanGroup> rows =
        GroupBySpan(Longest(JoinPieces(horizontal, gap, minLength)));
    const std::vector<SpanGroup> columns =
        GroupBySpan(Longest(JoinPieces(vertical, gap, minLength)));
    int tickCounts = 0;

    std::optional<Graticule> best;
    for (const SpanGroup& h : rows)
        for (const SpanGroup& v : columns) {
            // The horizontal lines reach from the first vertical one to the
            // last, and the vertical ones from the lowest horizontal to the
            // highest.
            const double tolX = 0.015 * (h.to - h.from) + kLevelTolerance;
            const double tolY = 0.015 * (v.to - v.from) + kLevelTolerance;
            if (!Near(h.from, v.levels.front(), tolX) || !Near(h.to, v.levels.back(), tolX) ||
                !Near(v.from, h.levels.front(), tolY) || !Near(v.to, h.levels.back(), tolY))
                continue;
            const Division across = Divide(v.levels), up = Divide(h.levels);
            Graticule g;
            g.box = {{across.from, up.from}, {across.to, up.to}};
            const double width = g.box.Width(), height = g.box.Height();
            if (width <= 0 || height <= 0)
                continue;
            g.columns = across.steps;
            g.rows = up.steps;
            // Ticks are counted only for a frame that would be the largest.
            if (best && width * height <= best->box.Width() * best->box.Height())
                continue;
            if ((g.columns == 0 || g.rows == 0) && ++tickCounts > kMaxTickCounts)
                continue;
            if (g.columns == 0)
                g.columns = EqualSteps(Ticks(vertical, g.box.min.y, g.box.max.y, g.box.min.x,
                                             g.box.max.x, 0.1 * height));
            if (g.rows == 0)
                g.rows = EqualSteps(Ticks(horizontal, g.box.min.x, g.box.max.x, g.box.min.y,
                                          g.box.max.y, 0.1 * width));
            if (g.columns == 0 || g.rows == 0)
                continue;
            best = g;
        }
    return best;
}

// Whether a line is a straight axis-aligned one: a grid line, not a trace.
bool Straight(const std::vector<PlotPoint>& points) {
    const auto [minY, maxY] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    const auto [minX, maxX] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
    return maxY->y - minY->y <= kLevelTolerance || maxX->x - minX->x <= kLevelTolerance;
}

// The pen-down lines in drawing order, a line that starts where the last
// ended with the same pen joined to it.
std::vector<std::vector<PlotPoint>> JoinedLines(const Plot& plot) {
    std::vector<std::vector<PlotPoint>> lines;
    int lastPen = -1;
    for (const PlotStroke& stroke : plot.strokes) {
        if (stroke.filled || stroke.points.size() < 2)
            continue;
        const bool continues = !lines.empty() && stroke.pen == lastPen &&
                               Near(lines.back().back().x, stroke.points.front().x, 0.5) &&
                               Near(lines.back().back().y, stroke.points.front().y, 0.5);
        if (continues)
            lines.back().insert(lines.back().end(), stroke.points.begin() + 1, stroke.points.end());
        else
            lines.push_back(stroke.points);
        lastPen = stroke.pen;
    }
    return lines;
}

// The parts of a line inside the box whose x advances, each a trace
// candidate: a step back in x, or a point outside the box, ends a part.
std::vector<std::vector<PlotPoint>> AdvancingParts(const std::vector<PlotPoint>& line,
                                                   const PlotRect& box, double slack) {
    std::vector<std::vector<PlotPoint>> parts;
    std::vector<PlotPoint> part;
    auto inside = [&](PlotPoint p) {
        return p.x >= box.min.x - slack && p.x <= box.max.x + slack && p.y >= box.min.y - slack &&
               p.y <= box.max.y + slack;
    };
    for (const PlotPoint& p : line) {
        const bool goesOn = inside(p) && (part.empty() || p.x >= part.back().x - 0.5);
        if (!goesOn) {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
            if (!inside(p))
                continue;
        }
        part.push_back(p);
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

} // namespace

PlotTraces ExtractTraces(const Plot& plot) {
    PlotTraces result;
    result.graticule = FindGraticule(plot);
    const std::vector<std::string> lines = PlotLabelLines(plot);
    result.scale = ReadTraceScale(lines);
    result.marker = ReadTraceMarker(lines);
    if (!result.graticule)
        return result;
    const Graticule& g = *result.graticule;
    const double stepX = g.box.Width() / g.columns, stepY = g.box.Height() / g.rows;
    // A point on the edge may stray from it as a grid line may, but by no
    // more than a part of a division.
    const double slack = std::min(kLevelTolerance, 0.25 * std::min(stepX, stepY));
    for (const std::vector<PlotPoint>& line : JoinedLines(plot))
        for (const std::vector<PlotPoint>& part : AdvancingParts(line, g.box, slack)) {
            if (part.size() < kMinTracePoints || Straight(part))
                continue;
            std::vector<TracePoint> trace;
            trace.reserve(part.size());
            for (const PlotPoint& p : part)
                trace.push_back({(p.x - g.box.min.x) / stepX, (p.y - g.box.min.y) / stepY});
            result.traces.push_back(std::move(trace));
        }
    return result;
}
