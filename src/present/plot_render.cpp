/*
 * Draws a plot through a QPainter in the plotter's own units. PaintPlot fits the frame into the
 * target, sets a transform with y up and the turn applied, clips to the frame and lets a
 * PlotPainter draw the strokes and then the labels over them; the image, mono and PDF functions
 * prepare a device or a rectangle and end up there. Coordinates and pen widths stay in plotter
 * units, so whatever depends on device dots goes through m_scale. PlotPainter's clip and its glyph
 * and hatch counts carry over from item to item, so the order of drawing matters.
 */
#include "present/plot_render.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "present/large_image.h"
#include "present/mono_qimage.h"
#include "present/plot_dashes.h"
#include "present/stroke_font.h"

namespace {

// Lines handed to the painter at once: enough to draw fast, few enough
// that a dashed line of any length needs little memory.
constexpr qsizetype kLineBatch = 4096;
// Hatch lines drawn for one plot at most; fills past it are shaded.
constexpr std::size_t kMaxHatchLines = 100'000;
// An RF pattern's cell: a 300 dpi printer's dot, in plotter units.
constexpr double kPatternCell = 1016.0 / 300;

QColor Shaded(const QColor& colour, double percent) {
    const double t = std::clamp(percent, 0.0, 100.0) / 100;
    auto mix = [t](int c) { return static_cast<int>(std::lround(255 - (255 - c) * t)); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Qt has no triangular end, so that one is drawn square.
Qt::PenCapStyle Cap(PlotCap cap) {
    switch (cap) {
    case PlotCap::Butt:
        return Qt::FlatCap;
    case PlotCap::Square:
    case PlotCap::Triangle:
        return Qt::SquareCap;
    case PlotCap::Round:
        break;
    }
    return Qt::RoundCap;
}

// Qt cannot leave a polyline's corners unjoined, so None takes the bevel.
Qt::PenJoinStyle Join(PlotJoin join) {
    switch (join) {
    case PlotJoin::Miter:
        return Qt::MiterJoin;
    case PlotJoin::Bevel:
    case PlotJoin::None:
        return Qt::BevelJoin;
    case PlotJoin::Round:
        break;
    }
    return Qt::RoundJoin;
}

// The frame, turned, as a size.
QSizeF TurnedSize(const PlotRect& frame, int rotation) {
    const QSizeF size(frame.Width(), frame.Height());
    return rotation == 90 || rotation == 270 ? size.transposed() : size;
}

// Centres the largest copy of the turned frame that keeps its proportions: a frame of 200 by 100
// in a target of 400 by 400 is scaled by min(2, 4) = 2 and lands at (0, 100). Without an area on
// either side the result is empty, which has to be tested before FrameTransform, as that divides
// by the frame's width.
QRectF Placement(const PlotRect& frame, const QRectF& target, int rotation) {
    const QSizeF size = TurnedSize(frame, rotation);
    if (size.width() <= 0 || size.height() <= 0 || target.isEmpty())
        return {};
    const double scale = std::min(target.width() / size.width(), target.height() / size.height());
    const QSizeF placed = size * scale;
    return QRectF(target.center() - QPointF(placed.width(), placed.height()) / 2, placed);
}

// Plotter units to the painter's: y up, the frame's corner at the
// placement's, turned clockwise.
QTransform FrameTransform(const PlotRect& frame, const QRectF& placed, int rotation) {
    const QSizeF size = TurnedSize(frame, rotation);
    // One scale serves both axes, because Placement kept the proportions.
    const double s = placed.width() / size.width();
    // To the upright picture: u = (x - minx) s, v = (maxy - y) s.
    const QTransform upright(s, 0, 0, -s, -frame.min.x * s, frame.max.y * s);
    const double w = frame.Width() * s, h = frame.Height() * s;
    QTransform turn;
    switch (rotation) {
    case 90: // (u, v) -> (h - v, u)
        turn = QTransform(0, 1, -1, 0, h, 0);
        break;
    case 180: // (u, v) -> (w - u, h - v)
        turn = QTransform(-1, 0, 0, -1, w, h);
        break;
    case 270: // (u, v) -> (v, w - u)
        turn = QTransform(0, -1, 1, 0, 0, w);
        break;
    default:
        break;
    }
    // The left factor applies first: upright, then the turn, then the move into the target. With a
    // frame of 200 by 100 from the origin, s = 2 and a turn of 90, the top left corner (0, 100)
    // becomes (0, 0) and then (200, 0), the top right of the turned picture.
    return upright * turn * QTransform::fromTranslate(placed.left(), placed.top());
}

// Going from min to max keeps width and height positive. With y up, the QRectF's top is the lower
// edge on paper.
QRectF ToQt(const PlotRect& r) {
    return QRectF(QPointF(r.min.x, r.min.y), QPointF(r.max.x, r.max.y));
}

// The index of the last solid fill that covers the whole frame with
// nothing clipping it: what comes before it is hidden.
std::size_t FirstVisibleStroke(const Plot& plot, const PlotRect& frame) {
    // Searching from the end finds the latest cover, which hides the most. The index returned is
    // the fill's own, so it is still drawn; 0 means drawing starts at the first stroke.
    for (std::size_t i = plot.strokes.size(); i-- > 0;) {
        const PlotStroke& s = plot.strokes[i];
        if (!s.filled || s.fill.kind != PlotFillKind::Solid || !s.rings.empty() ||
            s.points.size() != 5)
            continue;
        PlotRect box;
        for (const PlotPoint& p : s.points)
            box.Add(p);
        // Each point has to sit on a corner of the box. A rectangle at an angle fails, as its
        // corners touch the box's sides in between.
        bool rectangle = true;
        for (const PlotPoint& p : s.points)
            rectangle = rectangle && (p.x == box.min.x || p.x == box.max.x) &&
                        (p.y == box.min.y || p.y == box.max.y);
        // Inked to the pen's edge.
        const double half = (s.width > 0 ? s.width : kPlotPenWidth) / 2;
        box = {{box.min.x - half, box.min.y - half}, {box.max.x + half, box.max.y + half}};
        const bool unclipped =
            s.window < 0 || plot.windows[static_cast<std::size_t>(s.window)].Contains(frame);
        if (rectangle && unclipped && box.Contains(frame))
            return i;
    }
    return 0;
}

// Draws one plot on a painter whose transform and frame clip are already set. It keeps references
// to the painter, the plot and the style's colours, so it must not outlive them.
class PlotPainter {
public:
    PlotPainter(QPainter& painter, const Plot& plot, const PlotStyle& style, const PlotRect& frame,
                double scale, bool raster)
        : m_painter(painter), m_plot(plot), m_colours(style.colours), m_frame(frame),
          m_scale(scale), m_raster(raster) {}

    void Draw() {
        // This saved state, with the frame's clip alone, is what Window returns to. Any save made
        // while drawing an item has to be restored before the next call of Window, or the wrong
        // state comes back.
        m_painter.save();
        for (std::size_t i = FirstVisibleStroke(m_plot, m_frame); i < m_plot.strokes.size(); ++i)
            if (m_plot.strokes[i].points.size() >= 2)
                Stroke(m_plot.strokes[i]);
        for (const PlotLabel& label : m_plot.labels) {
            if (m_glyphs >= kMaxDrawnGlyphs)
                break;
            Label(label);
        }
        m_painter.restore();
    }

private:
    // The clip of a window: the frame, and the window's rectangle in it.
    void Window(int window) {
        if (window == m_window)
            return;
        // Intersecting can only narrow a clip, so the old window's clip is dropped by restoring
        // the state and saving it again. That also resets the pen, which is why Stroke and Label
        // call Window before they set theirs.
        m_painter.restore();
        m_painter.save();
        m_window = window;
        // m_clip repeats the painter's clip in plotter units, for Hatch and Label to leave out
        // what would not show.
        m_clip = m_frame;
        if (window >= 0 && static_cast<std::size_t>(window) < m_plot.windows.size())
            m_clip = m_clip.Intersected(m_plot.windows[static_cast<std::size_t>(window)]);
        if (window >= 0)
            m_painter.setClipRect(ToQt(m_clip), Qt::IntersectClip);
    }

    // At least one device dot wide, so that a small picture loses no line.
    double Width(double width) const {
        // 1 / m_scale is one device dot in plotter units. At 0.05 dots a unit the usual 12 would
        // be 0.6 of a dot, so it is widened to 20.
        return std::max(width > 0 ? width : kPlotPenWidth, 1 / m_scale);
    }

    QPen Pen(const QColor& colour, double width, PlotCap cap = PlotCap::Round,
             PlotJoin join = PlotJoin::Round) const {
        return QPen(colour, width, Qt::SolidLine, Cap(cap), Join(join));
    }

    void Stroke(const PlotStroke& stroke) {
        Window(stroke.window);
        const QColor colour = PlotPenColour(m_plot, m_colours, stroke.pen);
        const double width = Width(stroke.width);
        if (stroke.filled) {
            Fill(stroke, colour, width);
            return;
        }
        m_points.clear();
        for (const PlotPoint& p : stroke.points)
            m_points.append(QPointF(p.x, p.y));
        // Type 0 has an empty pattern just as a solid line has, so it is told apart by its number
        // before the pattern is asked for.
        if (stroke.lineType == 0) {
            m_painter.setPen(Pen(colour, width));
            m_painter.drawPoints(m_points.constData(), static_cast<int>(m_points.size()));
        } else if (DashesShow(m_plot, stroke, m_scale)) {
            Dashes(stroke, colour, width);
        } else if (m_raster && stroke.cap == PlotCap::Round && stroke.join == PlotJoin::Round) {
            Segments(colour, width);
        } else {
            // Lines with ends or corners of their own stay one polyline, as separate segments
            // would lose those styles.
            m_painter.setPen(Pen(colour, width, stroke.cap, stroke.join));
            m_painter.drawPolyline(m_points.constData(), static_cast<int>(m_points.size()));
        }
    }

    void Dashes(const PlotStroke& stroke, const QColor& colour, double width) {
        // DashLine shortens each dash by this same width to make room for round ends, so the pen
        // is round here whatever the stroke's cap and join.
        m_painter.setPen(Pen(colour, width));
        m_lines.clear();
        DashLine(stroke.points, PlotLinePattern(m_plot, stroke.lineType), stroke.patternLength,
                 width, [&](PlotPoint a, PlotPoint b) {
                     m_lines.append(QLineF(a.x, a.y, b.x, b.y));
                     if (m_lines.size() >= kLineBatch)
                         FlushLines();
                 });
        FlushLines();
    }

    // The lines take the pen set at this moment, so callers set it before adding the first line.
    void FlushLines() {
        m_painter.drawLines(m_lines.constData(), static_cast<int>(m_lines.size()));
        m_lines.clear();
    }

    // A solid line onto a raster image as separate segments with square
    // ends: the raster engine draws those directly, many times faster than
    // it outlines a wide polyline with round joins, and the ends overlap
    // at the joins.
    void Segments(const QColor& colour, double width) {
        // A square end reaches half a width past its point and so fills the corner between two
        // segments, where a flat one would leave a notch.
        m_painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        m_lines.clear();
        for (qsizetype i = 1; i < m_points.size(); ++i) {
            m_lines.append(QLineF(m_points[i - 1], m_points[i]));
            if (m_lines.size() >= kLineBatch)
                FlushLines();
        }
        FlushLines();
    }

    QPainterPath Path(const PlotStroke& stroke) const {
        QPainterPath path;
        // For a ring inside another, even-odd leaves a hole; winding does so only if the two run
        // in opposite directions.
        path.setFillRule(stroke.fill.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        std::size_t ring = 0;
        for (std::size_t i = 0; i < stroke.points.size(); ++i) {
            const QPointF p(stroke.points[i].x, stroke.points[i].y);
            // rings lists where the second and later rings start, in rising order: with 10 points
            // and {5}, points 0 to 4 form one ring and 5 to 9 the next. The ring that starts at 0
            // is implied; listing it would keep the later starts from being found.
            const bool starts = i == 0 || (ring < stroke.rings.size() && stroke.rings[ring] == i);
            if (starts && i > 0) {
                path.closeSubpath();
                ++ring;
            }
            if (starts)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closeSubpath();
        return path;
    }

    void Fill(const PlotStroke& stroke, const QColor& colour, double width) {
        const QPainterPath path = Path(stroke);
        const PlotFill& fill = stroke.fill;
        switch (fill.kind) {
        case PlotFillKind::Solid:
            // Inked to the pen's edge, as a plotter fills.
            m_painter.setPen(Pen(colour, width));
            m_painter.setBrush(colour);
            m_painter.drawPath(path);
            m_painter.setBrush(Qt::NoBrush);
            return;
        case PlotFillKind::Shade:
            // fillPath draws no outline, so a shade ends at the path itself, without the half pen
            // that a solid fill adds.
            m_painter.fillPath(path, Shaded(colour, fill.shade));
            return;
        case PlotFillKind::Pattern:
            Pattern(path, fill.pattern);
            return;
        case PlotFillKind::Hatch:
        case PlotFillKind::CrossHatch:
            // The fill's own line width goes before the stroke's.
            Hatch(path, fill, colour, fill.lineWidth > 0 ? Width(fill.lineWidth) : width);
            return;
        }
    }

    // Parallel lines `spacing` apart at the angle (and a quarter turn on
    // for cross-hatching), inside the path. Lines closer than a pen's width
    // and a dot are a solid fill; past the plot's budget, a shade.
    void Hatch(const QPainterPath& path, const PlotFill& fill, const QColor& colour, double width) {
        // Compared in device dots. Spacing 40 and width 12 at a scale of 0.1 give 4 against 1.2 +
        // 1.5 = 2.7, so lines are drawn. A spacing of zero or less also ends here, which keeps it
        // out of the divisions and the loop below.
        if (fill.spacing * m_scale < width * m_scale + 1.5) {
            m_painter.fillPath(path, colour);
            return;
        }
        const QRectF area = path.boundingRect().intersected(ToQt(m_clip));
        if (area.isEmpty())
            return;
        // Half the diagonal reaches across the area at any angle. An area of 300 by 400 gives 250,
        // so a spacing of 50 counts 11 lines, or 22 crossed.
        const double reach = std::hypot(area.width(), area.height()) / 2;
        const std::size_t lines = static_cast<std::size_t>(2 * reach / fill.spacing + 1) *
                                  (fill.kind == PlotFillKind::CrossHatch ? 2 : 1);
        // The budget is checked before anything is drawn, and a fill refused here uses none of it,
        // so a smaller one later can still be hatched. The shade matches the ink the lines would
        // lay: width 12 at spacing 48 gives 25 %.
        if (m_hatchLines + lines > kMaxHatchLines) {
            m_painter.fillPath(path, Shaded(colour, 100 * std::min(1.0, width / fill.spacing)));
            return;
        }
        m_hatchLines += lines;
        // The path's clip must not reach later items, so it gets a saved state of its own inside
        // the one Window relies on.
        m_painter.save();
        m_painter.setClipPath(path, Qt::IntersectClip);
        m_painter.setPen(Pen(colour, width));
        const QPointF centre = area.center();
        for (const double angle : {fill.angle, fill.angle + 90.0}) {
            const double a = angle * std::numbers::pi / 180;
            const QPointF along(std::cos(a), std::sin(a)), across(-along.y(), along.x());
            // Lines through the origin and every spacing from it, so that
            // neighbouring fills' hatching lines up.
            const double offset = across.x() * centre.x() + across.y() * centre.y();
            // offset is the centre's distance from the origin across the lines. With offset 130,
            // reach 50 and spacing 40, first is 80 and the lines lie at 80, 120 and 160.
            const double first = std::floor((offset - reach) / fill.spacing) * fill.spacing;
            m_lines.clear();
            for (double d = first; d <= offset + reach; d += fill.spacing) {
                const QPointF base = centre + across * (d - offset);
                m_lines.append(QLineF(base - along * reach, base + along * reach));
                if (m_lines.size() >= kLineBatch)
                    FlushLines();
            }
            FlushLines();
            // Plain hatching needs the first angle only.
            if (fill.kind != PlotFillKind::CrossHatch)
                break;
        }
        m_painter.restore();
    }

    // An RF pattern tiled from the origin, each cell a printer's dot (at
    // least a device dot).
    void Pattern(const QPainterPath& path, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_plot.patterns.size())
            return;
        const PlotPattern& pattern = m_plot.patterns[static_cast<std::size_t>(index)];
        QImage tile(pattern.width, pattern.height, QImage::Format_ARGB32);
        // Cells with pen 0 stay transparent, so what was drawn before shows between the dots.
        tile.fill(Qt::transparent);
        // Rows are written upside down because y goes up when the tile is painted: the pattern's
        // first row goes into the last image row and comes out on top.
        for (int y = 0; y < pattern.height; ++y)
            for (int x = 0; x < pattern.width; ++x)
                if (const int pen = pattern.pens[static_cast<std::size_t>(y * pattern.width + x)])
                    tile.setPixelColor(x, pattern.height - 1 - y,
                                       PlotPenColour(m_plot, m_colours, pen));
        QBrush brush(tile);
        // A cell is about 3.4 units. At a scale of 0.1 that would be a third of a device dot, so
        // it grows to 10 units, one whole dot.
        const double cell = std::max(kPatternCell, 1 / m_scale);
        brush.setTransform(QTransform::fromScale(cell, cell));
        m_painter.fillPath(path, brush);
    }

    // Each character's glyph in its cell: the cell's x along the label's
    // direction, its y across it (leaning by the slant). Cells wholly
    // outside the clip are passed over.
    void Label(const PlotLabel& label) {
        Window(label.window);
        const QColor colour = PlotPenColour(m_plot, m_colours, label.pen);
        m_painter.setPen(Pen(colour, Width(label.width)));
        const QPointF along(label.directionX, label.directionY);
        // The direction turned a quarter counter-clockwise, y being up.
        const QPointF across(-label.directionY, label.directionX);
        const QRectF clip = ToQt(m_clip);
        for (std::size_t i = 0; i < label.text.size() && m_glyphs < kMaxDrawnGlyphs; ++i) {
            const char c = label.text[i];
            if (c == ' ')
                continue;
            // Placed by the index in the text, so skipped spaces still take up their advance.
            const QPointF cell = QPointF(label.start.x, label.start.y) +
                                 along * (label.advance * static_cast<double>(i));
            // Maps cell coordinates, with 0 to 1 from the baseline to the full height, to plotter
            // units. With a height of 100 and a slant of 0.2, the top moves 20 units along.
            auto at = [&](double x, double y) {
                return cell + along * (x * label.charWidth + y * label.charHeight * label.slant) +
                       across * (y * label.charHeight);
            };
            // Both diagonals are needed: in a turned cell one of them can run nearly upright, and
            // its box alone would have hardly any width. The heights are the reach LabelExtent
            // uses.
            QRectF bounds(at(0, -0.4), at(1.2, 1.2));
            bounds = bounds.normalized().united(QRectF(at(0, 1.2), at(1.2, -0.4)).normalized());
            if (!bounds.intersects(clip))
                continue;
            // Counted after the clip test, so characters outside the clip use up none of the
            // limit.
            ++m_glyphs;
            if (c == kBoxGlyph) {
                m_points = {at(0.1, 0), at(0.9, 0), at(0.9, 1), at(0.1, 1), at(0.1, 0)};
                Polyline(colour, label.width);
                continue;
            }
            // Each inner list is one line drawn without lifting the pen, so the lines are not
            // joined to each other.
            for (const std::vector<GlyphPoint>& line : StrokeGlyph(c)) {
                m_points.clear();
                for (const GlyphPoint& g : line)
                    m_points.append(at(g.x, g.y));
                Polyline(colour, label.width);
            }
        }
    }

    void Polyline(const QColor& colour, double width) {
        if (m_raster) {
            Segments(colour, Width(width));
            // Segments leaves its square-ended pen behind, so the label's round one is put back.
            m_painter.setPen(Pen(colour, Width(width)));
        } else {
            m_painter.drawPolyline(m_points.constData(), static_cast<int>(m_points.size()));
        }
    }

    QPainter& m_painter;
    const Plot& m_plot;
    const PenColours& m_colours;
    PlotRect m_frame;
    // Holds nothing useful until the first call of Window.
    PlotRect m_clip;
    double m_scale; // device units per plotter unit
    bool m_raster;
    int m_window = -2; // none set yet
    std::size_t m_glyphs = 0;
    std::size_t m_hatchLines = 0;
    // Both lists are reused to save allocations. m_points is also how a line reaches Segments and
    // Polyline, so it has to be filled before they are called.
    QList<QPointF> m_points;
    QList<QLineF> m_lines;
};

} // namespace

QRectF PlotPlacement(const Plot& plot, const QRectF& target, const PlotStyle& style) {
    return Placement(PlotFrame(plot, style.fit), target, style.rotation);
}

QTransform PlotToTarget(const Plot& plot, const QRectF& target, const PlotStyle& style) {
    const PlotRect frame = PlotFrame(plot, style.fit);
    const QRectF placed = Placement(frame, target, style.rotation);
    // A plot that cannot be placed gives the identity, not a transform that squeezes it to
    // nothing.
    return placed.isEmpty() ? QTransform() : FrameTransform(frame, placed, style.rotation);
}

void PaintPlot(QPainter& painter, const Plot& plot, const PlotStyle& style, const QRectF& target) {
    const PlotRect frame = PlotFrame(plot, style.fit);
    const QRectF placed = Placement(frame, target, style.rotation);
    if (placed.isEmpty())
        return;
    painter.save();
    const QTransform transform = FrameTransform(frame, placed, style.rotation);
    // Combined with the painter's own transform, so a caller's scaling or shift still holds. The
    // clip below is in plotter units and has to come after it.
    painter.setTransform(transform, true);
    painter.setClipRect(ToQt(frame), Qt::IntersectClip);
    // Takes in the caller's scaling as well. The flipped y makes the determinant negative, hence
    // abs: 0.1 on both axes gives -0.01 and so 0.1.
    const double scale = std::sqrt(std::abs(painter.transform().determinant()));
    const bool raster =
        painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    PlotPainter(painter, plot, style, frame, scale, raster).Draw();
    painter.restore();
}

QImage RenderPlotImage(const Plot& plot, const PlotStyle& style, QSize size) {
    const QSize picture = PlotPictureSize(size, style.rotation);
    QImage image = NewLargeImage(picture, QImage::Format_RGB32, qRgb(255, 255, 255));
    // A painter cannot start on a null image, so the caller gets it back as it is.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintPlot(painter, plot, style, QRectF(QPointF(0, 0), QSizeF(picture)));
    return image;
}

MonoPicture RenderPlotMono(const Plot& plot, const PlotStyle& style, QSize size) {
    const QSize picture = PlotPictureSize(size, style.rotation);
    QImage image = NewLargeImage(picture, QImage::Format_RGB32, qRgb(255, 255, 255));
    if (image.isNull())
        return {};
    {
        // The inner block ends the painter before the image is read. Antialiasing is not turned
        // on, unlike in RenderPlotImage, and the flag is set on a copy of the style.
        QPainter painter(&image);
        PlotStyle black = style;
        black.colours.monochrome = true;
        PaintPlot(painter, plot, black, QRectF(QPointF(0, 0), QSizeF(picture)));
    }
    return ToMonoPicture(image);
}

void PaintPlotPage(QPainter& painter, const Plot& plot, const PlotStyle& style,
                   const PageOptions& options) {
    const QSizeF area(painter.device()->width(),
                      painter.device()->height() - CaptionSpace(painter, options));
    // Scaled into the area, then moved to its top.
    QRectF placed = PlotPlacement(plot, QRectF(QPointF(0, 0), area), style);
    // Moving keeps the size, so the space left over gathers below the plot. PaintPlot then fits
    // the frame into a rectangle of its own proportions and fills it.
    placed.moveTop(0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintPlot(painter, plot, style, placed);
    painter.restore();
    // The bottom is rounded up so that the caption's position does not cut into the plot's last
    // row; -1 stands for no plot placed.
    PaintCaption(painter, options,
                 placed.isEmpty() ? -1 : static_cast<int>(std::ceil(placed.bottom())));
}

tl::expected<void, std::string> WritePlotPdf(const Plot& plot, const PlotStyle& style,
                                             const PageOptions& options, QIODevice& device) {
    // Only the proportions after fit and turn matter here, so any square target would do. A frame
    // of 200 by 100 gives 10000 by 5000 and a landscape page; a square or empty one gives
    // portrait.
    const QSizeF picture = PlotPlacement(plot, QRectF(0, 0, 1e4, 1e4), style).size();
    const bool landscape = picture.width() > picture.height();
    return WritePdfPage(
        options.caption, [&](QPainter& painter) { PaintPlotPage(painter, plot, style, options); },
        device, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, options.info);
}
