// Figures: arcs and circles by chord angle, rectangles, wedges, ticks,
// Bézier curves, and polygon mode with its fills and edges.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "capture/hpgl_machine.h"

namespace Hpgl {

namespace {

constexpr double kDefaultChord = 5; // degrees
constexpr double kMinChord = 0.5;
constexpr double kMaxChord = 180;

double ChordAngle(int count, const double* p, int index) {
    if (count <= index)
        return kDefaultChord;
    return std::clamp(std::abs(p[index]), kMinChord, kMaxChord);
}

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

} // namespace

// The points of an arc about center from `from`, sweeping counter-clockwise
// for positive degrees, in equal steps no larger than the chord angle. The
// first point is `from` itself.
std::vector<PlotPoint> Machine::ArcPoints(PlotPoint center, PlotPoint from, double sweep,
                                          double chord) const {
    const double radius = std::hypot(from.x - center.x, from.y - center.y);
    const double start = std::atan2(from.y - center.y, from.x - center.x);
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord - 1e-9)));
    const double step = Radians(sweep / steps);
    std::vector<PlotPoint> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    points.push_back(from);
    for (int i = 1; i <= steps; ++i) {
        const double angle = start + step * i;
        points.push_back(
            ClampPoint({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)}));
    }
    return points;
}

// CI radius[,chord]: a circle about the pen, the radius in user units along
// x; a negative radius starts the circle on the left. In polygon mode it
// is a ring of its own.
void Machine::Circle() {
    if (m_count < 1)
        return;
    const double radius = ClampUnits(m_params[0] * std::abs(m_scaling.scaleX));
    std::vector<PlotPoint> points =
        ArcPoints(m_pen, Shifted(m_pen, radius, 0), 360, ChordAngle(m_count, m_params.data(), 1));
    points.back() = points.front(); // closed exactly
    if (m_polygonMode) {
        PolygonRing(points);
        return;
    }
    StoreClosed(points, false);
}

// AA x,y,sweep[,chord] / AR dx,dy,sweep[,chord]: an arc from the pen about
// the centre given, drawn when the pen is down; the pen ends at its end.
void Machine::Arc(Placing placing) {
    if (m_count < 3)
        return;
    const PlotPoint center = Placed(placing, m_params[0], m_params[1]);
    double sweep = std::clamp(m_params[2], -360.0, 360.0);
    if (m_scaling.scaleX * m_scaling.scaleY < 0)
        sweep = -sweep; // one axis runs backwards: counter-clockwise in user units
    const std::vector<PlotPoint> points =
        ArcPoints(center, m_pen, sweep, ChordAngle(m_count, m_params.data(), 3));
    for (std::size_t i = 1; i < points.size(); ++i)
        Move(points[i], m_penDown);
}

// AT xi,yi,xe,ye[,chord] / RT: an arc from the pen through the first point
// to the second; three points in a line make a line.
void Machine::ThreePointArc(Placing placing) {
    if (m_count < 4)
        return;
    const PlotPoint a = m_pen;
    const PlotPoint b = Placed(placing, m_params[0], m_params[1]);
    const PlotPoint c = Placed(placing, m_params[2], m_params[3]);
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double span = std::max(
        {std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(c.x - a.x), std::abs(c.y - a.y), 1.0});
    if (std::abs(d) < 1e-9 * span * span) {
        Move(c, m_penDown);
        return;
    }
    auto sq = [](PlotPoint p) { return p.x * p.x + p.y * p.y; };
    const PlotPoint center = {(sq(a) * (b.y - c.y) + sq(b) * (c.y - a.y) + sq(c) * (a.y - b.y)) / d,
                              (sq(a) * (c.x - b.x) + sq(b) * (a.x - c.x) + sq(c) * (b.x - a.x)) /
                                  d};
    auto angle = [&](PlotPoint p) { return std::atan2(p.y - center.y, p.x - center.x); };
    auto ccw = [](double from, double to) {
        double sweep = to - from;
        while (sweep < 0)
            sweep += 2 * std::numbers::pi;
        return sweep;
    };
    const double toB = ccw(angle(a), angle(b)), toC = ccw(angle(a), angle(c));
    // Counter-clockwise when the middle point comes first that way round.
    const double sweep = toB <= toC ? toC : toC - 2 * std::numbers::pi;
    const std::vector<PlotPoint> points = ArcPoints(center, a, sweep * 180 / std::numbers::pi,
                                                    ChordAngle(m_count, m_params.data(), 4));
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        Move(points[i], m_penDown);
    Move(c, m_penDown);
}

// EA/RA x,y and ER/RR dx,dy: a rectangle from the pen to the opposite
// corner, outlined or filled.
void Machine::Rectangle(Placing placing, Figure figure) {
    if (m_count < 2)
        return;
    const PlotPoint a = m_pen;
    const PlotPoint b = Placed(placing, m_params[0], m_params[1]);
    StoreClosed({a, {b.x, a.y}, b, {a.x, b.y}, a}, figure == Figure::Filled);
}

// EW/WG radius,start,sweep[,chord]: a pie slice about the pen, outlined or
// filled: from the centre out to the arc at the start angle (degrees from
// the x axis, counter-clockwise), along the arc, and back. A negative
// radius turns the start half round; a full turn is a circle.
void Machine::Wedge(Figure figure) {
    if (m_count < 3)
        return;
    double radius = ClampUnits(m_params[0] * std::abs(m_scaling.scaleX));
    double start = m_params[1];
    if (radius < 0) {
        radius = -radius;
        start += 180;
    }
    const double sweep = std::clamp(m_params[2], -360.0, 360.0);
    const PlotPoint from =
        Shifted(m_pen, radius * std::cos(Radians(start)), radius * std::sin(Radians(start)));
    std::vector<PlotPoint> arc =
        ArcPoints(m_pen, from, sweep, ChordAngle(m_count, m_params.data(), 3));
    std::vector<PlotPoint> points;
    if (std::abs(sweep) >= 360) {
        points = std::move(arc);
        points.back() = points.front();
    } else {
        points.reserve(arc.size() + 2);
        points.push_back(m_pen);
        points.insert(points.end(), arc.begin(), arc.end());
        points.push_back(m_pen);
    }
    if (m_polygonMode) {
        PolygonRing(points);
        return;
    }
    StoreClosed(points, figure == Figure::Filled);
}

// XT and YT: a tick through the pen, across the x axis or the y axis, as
// long as TL gives in percent of P2-P1; the pen stays where it is.
void Machine::Tick(bool xTick) {
    CloseStroke();
    const double span =
        xTick ? std::abs(m_plot.p2.y - m_plot.p1.y) : std::abs(m_plot.p2.x - m_plot.p1.x);
    const double up = m_tickUp / 100 * span, down = m_tickDown / 100 * span;
    const PlotPoint from = xTick ? Shifted(m_pen, 0, -down) : Shifted(m_pen, -down, 0);
    const PlotPoint to = xTick ? Shifted(m_pen, 0, up) : Shifted(m_pen, up, 0);
    if (up + down <= 0)
        return;
    PlotStroke stroke = NewStroke(false);
    stroke.lineType = -1;
    stroke.patternLength = 0;
    stroke.points = {Paper(from), Paper(to)};
    StoreStroke(std::move(stroke));
}

// TL up[,down]: tick lengths in percent; TL alone brings back 0.5 each,
// one number sets the upper part and no lower one.
void Machine::TickLength() {
    if (m_count == 0) {
        m_tickUp = m_tickDown = 0.5;
        return;
    }
    m_tickUp = std::clamp(m_params[0], -128.0, 128.0);
    m_tickDown = m_count >= 2 ? std::clamp(m_params[1], -128.0, 128.0) : 0;
}

// BZ x1,y1,x2,y2,x3,y3... / BR: Bézier curves from the pen, two control
// points and an end each, drawn when the pen is down; BR's points are
// relative to the start of their curve.
void Machine::BezierNumber(double value) {
    m_curve[static_cast<std::size_t>(m_curveCount++)] = value;
    if (m_curveCount < 6)
        return;
    m_curveCount = 0;
    const bool relative = m_instruction == Instruction::BR;
    auto point = [&](int i) {
        const double x = m_curve[static_cast<std::size_t>(2 * i)];
        const double y = m_curve[static_cast<std::size_t>(2 * i + 1)];
        return relative ? Relative(x, y) : ToPlotter(x, y);
    };
    Bezier(point(0), point(1), point(2));
}

void Machine::Bezier(PlotPoint c1, PlotPoint c2, PlotPoint end) {
    const PlotPoint start = m_pen;
    const double length = std::hypot(c1.x - start.x, c1.y - start.y) +
                          std::hypot(c2.x - c1.x, c2.y - c1.y) +
                          std::hypot(end.x - c2.x, end.y - c2.y);
    // About one segment per millimetre, within bounds.
    const int steps = static_cast<int>(std::clamp(length / 40, 4.0, 64.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        Move(i == steps ? end
                        : ClampPoint({a * start.x + b * c1.x + c * c2.x + d * end.x,
                                      a * start.y + b * c1.y + c * c2.y + d * end.y}),
             m_penDown);
    }
}

// ----- polygon mode ---------------------------------------------------------

// PM 0 empties the polygon buffer and starts it at the pen; PM 1 closes
// the ring in hand and starts another; PM 2 closes it and ends the mode.
// Moves in the mode go to the buffer, not onto the paper.
void Machine::PolygonMode() {
    const long mode = m_count == 0 ? 0 : std::lround(m_params[0]);
    if (mode == 0) {
        CloseStroke();
        m_polygon = Polygon{};
        m_polygonMode = true;
        m_polygon.points.push_back(m_pen);
        m_polygon.down.push_back(false);
        m_polygon.ringOpen = true;
    } else if ((mode == 1 || mode == 2) && m_polygonMode) {
        CloseRing();
        if (mode == 2)
            m_polygonMode = false;
    }
}

void Machine::PolygonMove(PlotPoint to, bool draw) {
    Polygon& polygon = m_polygon;
    if (m_storedPoints + polygon.points.size() >= kMaxPlotPoints)
        return;
    if (!polygon.ringOpen) {
        // A new ring begins where the pen is, or where a pen-up move takes it.
        polygon.rings.push_back(static_cast<uint32_t>(polygon.points.size()));
        polygon.points.push_back(draw ? m_pen : to);
        polygon.down.push_back(false);
        polygon.ringOpen = true;
        if (!draw)
            return;
    } else if (!draw &&
               polygon.points.size() - (polygon.rings.empty() ? 0 : polygon.rings.back()) == 1) {
        // A pen-up move from a ring's only point moves its start.
        polygon.points.back() = to;
        return;
    }
    polygon.points.push_back(to);
    polygon.down.push_back(draw);
}

// A figure of its own (CI, EW) in the buffer: a ring of pen-down points.
void Machine::PolygonRing(const std::vector<PlotPoint>& ring) {
    CloseRing();
    Polygon& polygon = m_polygon;
    if (m_storedPoints + polygon.points.size() + ring.size() > kMaxPlotPoints || ring.empty())
        return;
    polygon.rings.push_back(static_cast<uint32_t>(polygon.points.size()));
    for (std::size_t i = 0; i < ring.size(); ++i) {
        polygon.points.push_back(ring[i]);
        polygon.down.push_back(i > 0);
    }
}

// Closes the ring in hand back to its first point.
void Machine::CloseRing() {
    Polygon& polygon = m_polygon;
    if (!polygon.ringOpen)
        return;
    polygon.ringOpen = false;
    const std::size_t first = polygon.rings.empty() ? 0 : polygon.rings.back();
    if (polygon.points.size() - first < 2)
        return;
    if (!(polygon.points.back() == polygon.points[first])) {
        bool anyDown = false;
        for (std::size_t i = first; i < polygon.down.size(); ++i)
            anyDown = anyDown || polygon.down[i];
        polygon.points.push_back(polygon.points[first]);
        polygon.down.push_back(anyDown);
    }
}

// FP [method]: the buffer's rings filled with the fill type, even-odd (0)
// or non-zero winding (1); a ring of less than three points has no inside.
void Machine::FillPolygon() {
    if (m_polygonMode)
        CloseRing();
    const Polygon& polygon = m_polygon;
    PlotStroke stroke = NewStroke(true);
    stroke.fill = CurrentFill();
    stroke.fill.evenOdd = !(m_count >= 1 && std::lround(m_params[0]) == 1);
    stroke.points.reserve(polygon.points.size());
    for (std::size_t ring = 0; ring <= polygon.rings.size(); ++ring) {
        const std::size_t first = ring == 0 ? 0 : polygon.rings[ring - 1];
        const std::size_t end =
            ring < polygon.rings.size() ? polygon.rings[ring] : polygon.points.size();
        if (end - first < 3)
            continue;
        if (!stroke.points.empty())
            stroke.rings.push_back(static_cast<uint32_t>(stroke.points.size()));
        for (std::size_t i = first; i < end; ++i)
            stroke.points.push_back(Paper(polygon.points[i]));
    }
    StoreStroke(std::move(stroke));
}

// EP: the buffer's pen-down lines drawn with the pen and line type.
void Machine::EdgePolygon() {
    if (m_polygonMode)
        CloseRing();
    const Polygon& polygon = m_polygon;
    std::size_t ringIndex = 0;
    PlotStroke line = NewStroke(false);
    auto flush = [&] {
        if (line.points.size() >= 2)
            StoreStroke(line);
        line.points.clear();
    };
    for (std::size_t i = 0; i < polygon.points.size(); ++i) {
        const bool ringStart = ringIndex < polygon.rings.size() && polygon.rings[ringIndex] == i;
        if (ringStart)
            ++ringIndex;
        if (ringStart || !polygon.down[i]) {
            flush();
            line.points.push_back(Paper(polygon.points[i]));
            continue;
        }
        if (line.points.empty() && i > 0)
            line.points.push_back(Paper(polygon.points[i - 1]));
        line.points.push_back(Paper(polygon.points[i]));
    }
    flush();
}

PlotFill Machine::CurrentFill() const {
    PlotFill fill;
    fill.kind = m_fillKind;
    fill.spacing = m_fillSpacing > 0 ? m_fillSpacing : Diagonal() / 100;
    fill.angle = m_fillAngle + m_rotation;
    fill.shade = m_fillShade;
    fill.pattern = m_fillPattern;
    fill.lineWidth = m_fillPenWidth;
    return fill;
}

} // namespace Hpgl
