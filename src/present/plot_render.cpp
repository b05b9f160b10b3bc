#include "present/plot_render.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "present/mono_qimage.h"
#include "present/stroke_font.h"

namespace {

// A plotter pen's line, 0.3 mm, in plotter units (0.025 mm).
constexpr double kPenWidth = 12;

// Each line type's pattern as fractions of its length: drawn, gap, drawn,
// gap, ... A drawn part of 0 is a dot.
const std::vector<double>& LineTypePattern(int lineType) {
    static const std::array<std::vector<double>, 7> patterns = {{
        {},                             // 0: dots at the points only
        {0, 1},                         // 1: a dot at each pattern's start
        {0.5, 0.5},                     // 2
        {0.7, 0.3},                     // 3
        {0.8, 0.1, 0, 0.1},             // 4
        {0.7, 0.1, 0.1, 0.1},           // 5
        {0.5, 0.1, 0.1, 0.1, 0.1, 0.1}, // 6
    }};
    static const std::vector<double> solid;
    return lineType >= 0 && lineType < 7 ? patterns[static_cast<std::size_t>(lineType)] : solid;
}

// The pen for one stroke: round ends like a plotter's pen; a dash pattern
// in pen widths with each dash shortened by its round ends so that the
// inked lengths are the pattern's own.
QPen StrokePen(const QColor& colour, double width, int lineType, double patternLength) {
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const std::vector<double>& pattern = LineTypePattern(lineType);
    if (pattern.empty() || patternLength <= 0)
        return pen;
    QList<qreal> dashes;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const double length = pattern[i] * patternLength;
        const bool drawn = i % 2 == 0;
        dashes.append(std::max(drawn ? length - width : length + width, 1e-3) / width);
    }
    pen.setDashPattern(dashes);
    return pen;
}

// Plotter units to the painter's units for a plot fitted into placed.
QTransform PlotTransform(const Plot& plot, const QRectF& placed) {
    const double width = plot.hardClipMax.x - plot.hardClipMin.x;
    const double scale = placed.width() / width;
    return QTransform(scale, 0, 0, -scale, placed.left() - plot.hardClipMin.x * scale,
                      placed.top() + plot.hardClipMax.y * scale);
}

class PlotPainter {
public:
    // segments: draw solid lines as segments (for the raster engine).
    PlotPainter(QPainter& painter, const PenColours& colours, double penWidth, bool segments)
        : painter_(painter), colours_(colours), penWidth_(penWidth), segments_(segments) {}

    void Stroke(const PlotStroke& stroke) {
        const QColor colour = colours_.For(stroke.pen);
        const bool solid = LineTypePattern(stroke.lineType).empty() || stroke.patternLength <= 0;
        points_.clear();
        for (const PlotPoint& p : stroke.points)
            points_.append(QPointF(p.x, p.y));
        const int count = static_cast<int>(points_.size());
        if (stroke.filled) {
            painter_.setPen(StrokePen(colour, penWidth_, -1, 0));
            painter_.setBrush(colour);
            painter_.drawPolygon(points_.constData(), count, Qt::OddEvenFill);
            painter_.setBrush(Qt::NoBrush);
        } else if (stroke.lineType == 0) {
            painter_.setPen(StrokePen(colour, penWidth_, -1, 0));
            painter_.drawPoints(points_.constData(), count);
        } else if (solid && segments_) {
            Segments(colour);
        } else {
            painter_.setPen(StrokePen(colour, penWidth_, stroke.lineType, stroke.patternLength));
            painter_.drawPolyline(points_.constData(), count);
        }
    }

    // Each character's glyph in its cell: the cell's x along the label's
    // direction, its y across it, turned a quarter to the left.
    void Label(const PlotLabel& label) {
        const QColor colour = colours_.For(label.pen);
        painter_.setPen(StrokePen(colour, penWidth_, -1, 0));
        const QPointF along(label.directionX, label.directionY);
        const QPointF across(-label.directionY, label.directionX);
        for (std::size_t i = 0; i < label.text.size(); ++i) {
            const QPointF cell = QPointF(label.start.x, label.start.y) +
                                 along * (label.advance * static_cast<double>(i));
            for (const std::vector<GlyphPoint>& line : StrokeGlyph(label.text[i])) {
                points_.clear();
                for (const GlyphPoint& g : line)
                    points_.append(cell + along * (g.x * label.charWidth) +
                                   across * (g.y * label.charHeight));
                if (segments_)
                    Segments(colour);
                else
                    painter_.drawPolyline(points_.constData(), static_cast<int>(points_.size()));
            }
        }
    }

private:
    // A solid line onto a raster image as separate segments with square
    // ends: the raster engine draws those directly, many times faster than
    // it outlines a wide polyline with round joins, and the ends overlap
    // at the joins.
    void Segments(const QColor& colour) {
        QPen pen(colour, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter_.setPen(pen);
        lines_.clear();
        for (qsizetype i = 1; i < points_.size(); ++i)
            lines_.append(QLineF(points_[i - 1], points_[i]));
        painter_.drawLines(lines_.constData(), static_cast<int>(lines_.size()));
    }

    QPainter& painter_;
    const PenColours& colours_;
    double penWidth_;
    bool segments_ = false;
    QList<QPointF> points_;
    QList<QLineF> lines_;
};

} // namespace

QColor PenColours::For(int pen) const {
    if (monochrome)
        return Qt::black;
    return pens[static_cast<std::size_t>(std::clamp(pen, 1, 8) - 1)];
}

QRectF PlotPlacement(const Plot& plot, const QRectF& target) {
    const double width = plot.hardClipMax.x - plot.hardClipMin.x;
    const double height = plot.hardClipMax.y - plot.hardClipMin.y;
    if (width <= 0 || height <= 0 || target.isEmpty())
        return {};
    const double scale = std::min(target.width() / width, target.height() / height);
    const QSizeF size(width * scale, height * scale);
    return QRectF(target.center() - QPointF(size.width(), size.height()) / 2, size);
}

void PaintPlot(QPainter& painter, const Plot& plot, const PenColours& colours,
               const QRectF& target) {
    const QRectF placed = PlotPlacement(plot, target);
    if (placed.isEmpty())
        return;
    painter.save();
    const QTransform transform = PlotTransform(plot, placed);
    painter.setTransform(transform, true);
    painter.setClipRect(QRectF(QPointF(plot.hardClipMin.x, plot.hardClipMin.y),
                               QPointF(plot.hardClipMax.x, plot.hardClipMax.y)),
                        Qt::IntersectClip);
    // At least one device dot wide, so that a small picture loses no line.
    const double penWidth = std::max(kPenWidth, 1 / transform.m11());
    const bool raster =
        painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    PlotPainter draw(painter, colours, penWidth, raster);
    for (const PlotStroke& stroke : plot.strokes)
        if (!stroke.points.empty())
            draw.Stroke(stroke);
    for (const PlotLabel& label : plot.labels)
        draw.Label(label);
    painter.restore();
}

QImage RenderPlotImage(const Plot& plot, const PenColours& colours, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintPlot(painter, plot, colours, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

MonoPicture RenderPlotMono(const Plot& plot, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PenColours black;
        black.monochrome = true;
        PaintPlot(painter, plot, black, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return ToMonoPicture(image);
}

tl::expected<void, std::string> WritePlotSvg(const Plot& plot, const PenColours& colours,
                                             QSize size, QIODevice& device) {
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // At the CSS pixel's 96 dpi a browser shows it at size.
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Plot"));
    QPainter painter;
    if (!painter.begin(&generator))
        return tl::unexpected<std::string>("the SVG writer could not start");
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    PaintPlot(painter, plot, colours, QRectF(QPointF(0, 0), QSizeF(size)));
    if (!painter.end())
        return tl::unexpected<std::string>("the SVG writer could not finish");
    return {};
}

void PaintPlotPage(QPainter& painter, const Plot& plot, const PenColours& colours,
                   const PageOptions& options) {
    const QSizeF area(painter.device()->width(),
                      painter.device()->height() - CaptionSpace(painter, options));
    // Scaled into the area, then moved to its top.
    QRectF placed = PlotPlacement(plot, QRectF(QPointF(0, 0), area));
    placed.moveTop(0);
    PaintPlot(painter, plot, colours, placed);
    PaintCaption(painter, options,
                 placed.isEmpty() ? -1 : static_cast<int>(std::ceil(placed.bottom())));
}

tl::expected<void, std::string> WritePlotPdf(const Plot& plot, const PenColours& colours,
                                             const PageOptions& options, QIODevice& device) {
    return WritePdfPage(
        options.caption, [&](QPainter& painter) { PaintPlotPage(painter, plot, colours, options); },
        device);
}
