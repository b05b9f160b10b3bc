/*
 * Turns a plot into SVG text and sends it to a device in blocks. WritePlotSvg works out the
 * picture's size and the transform from plotter units, writes the white sheet and puts the drawing
 * inside one transformed group, so that coordinates go out in plotter units. SvgPlot writes the
 * clips, then the strokes, then the labels, keeping track of the open window group, the characters
 * drawn and the patterns already defined. Its text passes through SvgOut, which gathers it, writes
 * when a block is full and remembers a failed write, so success is asked once, at the last Flush.
 */
#include "present/plot_svg.h"

#include <QIODevice>
#include <QRectF>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "present/plot_dashes.h"
#include "present/plot_frame.h"
#include "present/plot_render.h"
#include "present/stroke_font.h"

namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
// The side of one raster pattern cell in plotter units, about 3.39, before RasterPattern raises it
// for small scales.
constexpr double kPatternCell = 1016.0 / 300;

// Gathers text and hands it to the device in blocks of about kFlushAt bytes. The device is
// borrowed and must outlive this object. There is no flush on destruction: the owner must call
// Flush at the end or lose the last block.
class SvgOut {
public:
    // The size is checked after an append, so the text may run a little past kFlushAt; the spare
    // room keeps that from reallocating.
    explicit SvgOut(QIODevice& device) : m_device(device) { m_text.reserve(kFlushAt + 4096); }

    SvgOut& operator<<(const char* text) {
        m_text += text;
        return Check();
    }
    SvgOut& operator<<(const std::string& text) {
        m_text += text;
        return Check();
    }
    SvgOut& operator<<(char c) {
        m_text += c;
        return Check();
    }
    // Numbers in plotter units to a tenth (2.5 micrometres), trailing
    // zeros dropped.
    SvgOut& operator<<(double v) { return Fixed(v, 1); }
    // A transform's coefficients, to nine places.
    SvgOut& Precise(double v) { return Fixed(v, 9); }
    // to_chars ignores the locale, so the separator is a point whatever the system's language. To
    // one place, 12.5 stays "12.5", 3 is first "3.0" and ends as "3", and -0.04 goes from "-0.0"
    // through "-0" to "0".
    SvgOut& Fixed(double v, int places) {
        // Infinity and NaN have no spelling as an SVG number, so they become 0.
        if (!std::isfinite(v))
            v = 0;
        char buffer[48];
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, places);
        if (ec != std::errc())
            end = buffer;
        char* last = end;
        // Zeros are dropped only after a point has been found, or 100 would shrink to 1.
        if (std::find(buffer, end, '.') != end) {
            while (last > buffer && last[-1] == '0')
                --last;
            if (last > buffer && last[-1] == '.')
                --last;
        }
        if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
            m_text += '0';
        else
            m_text.append(buffer, last);
        return Check();
    }
    SvgOut& operator<<(int v) {
        m_text += std::to_string(v);
        return Check();
    }
    SvgOut& Point(PlotPoint p) { return *this << p.x << ',' << p.y; }

    // Gives whether all the text so far was written. A short write counts as a failure, and after
    // one nothing more goes to the device: m_ok never returns to true.
    bool Flush() {
        if (!m_ok || m_text.empty())
            return m_ok;
        m_ok = m_device.write(m_text.data(), static_cast<qint64>(m_text.size())) ==
               static_cast<qint64>(m_text.size());
        m_text.clear();
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    SvgOut& Check() {
        if (m_text.size() >= kFlushAt)
            Flush();
        return *this;
    }

    QIODevice& m_device;
    std::string m_text;
    bool m_ok = true;
};

std::string Hex(const QColor& colour) {
    return colour.name(QColor::HexRgb).toStdString();
}

// Mixes the colour with white: 0 percent is white, 100 the colour itself. Red 220 at 50 percent
// gives 255 - 35 * 0.5 = 237.5, rounded to 238. The result is opaque, so a shaded fill hides what
// lies under it.
QColor Shaded(const QColor& colour, double percent) {
    const double t = std::clamp(percent, 0.0, 100.0) / 100;
    auto mix = [t](int c) { return static_cast<int>(std::lround(255 - (255 - c) * t)); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// Writes one plot's figures into an open group that already carries the transform. It keeps
// references to the plot and to the style's colours, so both must outlive it. scale is picture
// units to a plotter unit and must be above zero, as widths divide by it.
class SvgPlot {
public:
    SvgPlot(SvgOut& out, const Plot& plot, const PlotStyle& style, const PlotRect& frame,
            double scale)
        : m_out(out), m_plot(plot), m_colours(style.colours), m_frame(frame), m_scale(scale) {}

    void Draw() {
        m_out << "<defs><clipPath id=\"frame\">";
        Rect(m_frame);
        m_out << "</clipPath>";
        // The ids w0, w1 and so on follow the windows' indices, which is how Window names them.
        // Cutting each to the frame keeps a window from reaching outside the picture.
        for (std::size_t i = 0; i < m_plot.windows.size(); ++i) {
            m_out << "<clipPath id=\"w" << static_cast<int>(i) << "\">";
            Rect(m_frame.Intersected(m_plot.windows[i]));
            m_out << "</clipPath>";
        }
        m_out << "</defs>\n<g clip-path=\"url(#frame)\">\n";
        // Strokes come in the plot's order, later ones covering earlier ones, and those of fewer
        // than two points are passed over. Labels follow, so they lie on top of the strokes.
        for (const PlotStroke& stroke : m_plot.strokes)
            if (stroke.points.size() >= 2)
                Stroke(stroke);
        for (const PlotLabel& label : m_plot.labels) {
            if (m_glyphs >= kMaxDrawnGlyphs)
                break;
            Label(label);
        }
        // Closes the last window's group, if one is open; without this the end tag below would
        // close that group and leave the frame's open.
        Window(-1);
        m_out << "</g>\n";
    }

private:
    // An empty rectangle is written with zero size at the origin, which as a clip lets nothing
    // through.
    void Rect(const PlotRect& r) {
        const PlotRect box = r.Empty() ? PlotRect{{0, 0}, {0, 0}} : r;
        m_out << "<rect x=\"" << box.min.x << "\" y=\"" << box.min.y << "\" width=\"" << box.Width()
              << "\" height=\"" << box.Height() << "\"/>";
    }

    // Makes window the current clip. At most one window group is open at a time, and neighbouring
    // figures in the same window share it. A negative window means no group, leaving the frame's
    // clip alone. Call it between elements, since it may write tags.
    void Window(int window) {
        if (window == m_window)
            return;
        if (m_window >= 0)
            m_out << "</g>\n";
        m_window = window;
        if (window >= 0)
            m_out << "<g clip-path=\"url(#w" << window << ")\">\n";
    }

    // The width in plotter units, the default pen's when none is given, and never under one
    // picture unit, so that thin lines still show. At a scale of 0.1 the least is 1 / 0.1 = 10
    // plotter units.
    double Width(double width) const {
        return std::max(width > 0 ? width : kPlotPenWidth, 1 / m_scale);
    }

    void StrokeAttributes(const QColor& colour, double width, PlotCap cap = PlotCap::Round,
                          PlotJoin join = PlotJoin::Round) {
        // Indexed by the enums' values, so the order here must follow PlotCap and PlotJoin. The
        // last two entries repeat because SVG 1.1 has just three caps and three joins.
        static constexpr const char* caps[] = {"round", "butt", "square", "square"};
        static constexpr const char* joins[] = {"round", "miter", "bevel", "bevel"};
        m_out << " fill=\"none\" stroke=\"" << Hex(colour) << "\" stroke-width=\"" << width
              << "\" stroke-linecap=\"" << caps[static_cast<int>(cap)] << "\" stroke-linejoin=\""
              << joins[static_cast<int>(join)] << '"';
    }

    void Stroke(const PlotStroke& stroke) {
        Window(stroke.window);
        const QColor colour = PlotPenColour(m_plot, m_colours, stroke.pen);
        const double width = Width(stroke.width);
        if (stroke.filled) {
            Fill(stroke, colour, width);
            return;
        }
        // Line type 0 marks the points without joining them. Each becomes a line of no length,
        // which the round caps turn into a dot as wide as the pen; with butt caps nothing would
        // show. That is why the stroke's own cap is not passed here.
        if (stroke.lineType == 0) {
            m_out << "<path d=\"";
            for (const PlotPoint& p : stroke.points)
                m_out << 'M' << p.x << ' ' << p.y << "h0";
            m_out << '"';
            StrokeAttributes(colour, width);
            m_out << "/>\n";
            return;
        }
        m_out << "<polyline points=\"";
        for (std::size_t i = 0; i < stroke.points.size(); ++i) {
            if (i)
                m_out << ' ';
            m_out.Point(stroke.points[i]);
        }
        m_out << '"';
        StrokeAttributes(colour, width, stroke.cap, stroke.join);
        if (DashesShow(m_plot, stroke, m_scale)) {
            // Each dash shortened by the round ends, as the painter draws it.
            const std::vector<double>& pattern = PlotLinePattern(m_plot, stroke.lineType);
            m_out << " stroke-dasharray=\"";
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                // Even entries are dashes, odd ones gaps, as parts of the pattern's length. With
                // width 10, a dash of 40 becomes 30 and the gap of 20 after it 30, so the repeat
                // stays 60. A dash shorter than the width stops at 0, as SVG allows no negative
                // lengths.
                const double length = pattern[i] * stroke.patternLength;
                m_out << (i ? " " : "")
                      << std::max(i % 2 == 0 ? length - width : length + width, 0.0);
            }
            m_out << "\" stroke-linecap=\"round\"";
        }
        m_out << "/>\n";
    }

    // Begins a path element and leaves it open for Fill to add the paint and the end. rings holds
    // the indices where the rings after the first start, in rising order: seven points with rings
    // {4} give one closed ring of points 0 to 3 and another of 4 to 6. The fill rule then decides
    // whether an inner ring is a hole.
    void Path(const PlotStroke& stroke) {
        m_out << "<path d=\"";
        std::size_t ring = 0;
        for (std::size_t i = 0; i < stroke.points.size(); ++i) {
            const bool starts = i == 0 || (ring < stroke.rings.size() && stroke.rings[ring] == i);
            if (starts && i > 0) {
                m_out << 'Z';
                ++ring;
            }
            m_out << (starts ? 'M' : 'L') << stroke.points[i].x << ' ' << stroke.points[i].y;
        }
        m_out << "Z\" fill-rule=\"" << (stroke.fill.evenOdd ? "evenodd" : "nonzero") << '"';
    }

    void Fill(const PlotStroke& stroke, const QColor& colour, double width) {
        const PlotFill& fill = stroke.fill;
        Path(stroke);
        switch (fill.kind) {
        case PlotFillKind::Solid:
            // The outline in the same colour widens the area by half the pen on every side, as a
            // pen drawing its edge would.
            m_out << " fill=\"" << Hex(colour) << "\" stroke=\"" << Hex(colour)
                  << "\" stroke-width=\"" << width << "\" stroke-linejoin=\"round\"";
            break;
        case PlotFillKind::Shade:
            m_out << " fill=\"" << Hex(Shaded(colour, fill.shade)) << '"';
            break;
        case PlotFillKind::Hatch:
        case PlotFillKind::CrossHatch: {
            // The fill's own line width comes before the stroke's, and gets the same least width
            // through Width.
            const double lineWidth = fill.lineWidth > 0 ? Width(fill.lineWidth) : width;
            if (fill.spacing * m_scale < lineWidth * m_scale + 1.5)
                m_out << " fill=\"" << Hex(colour) << '"';
            else
                m_out << " fill=\"url(#" << HatchPattern(fill, colour, lineWidth) << ")\"";
            break;
        }
        case PlotFillKind::Pattern:
            m_out << " fill=\"url(#" << RasterPattern(fill.pattern) << ")\"";
            break;
        }
        m_out << "/>\n";
    }

    // A hatch as an SVG pattern: a tile `spacing` square with lines along
    // its edges, turned about the origin, as the painter's lines through it.
    std::string HatchPattern(const PlotFill& fill, const QColor& colour, double width) {
        // The key holds all that shapes the tile, so that fills alike in these share one
        // definition. The map's size before the insertion numbers the id: h0, h1 and so on.
        const auto key = std::make_tuple(fill.kind == PlotFillKind::CrossHatch, fill.spacing,
                                         fill.angle, width, colour.rgb());
        const auto found = m_hatches.find(key);
        if (found != m_hatches.end())
            return found->second;
        std::string id = "h" + std::to_string(m_hatches.size());
        m_hatches.emplace(key, id);
        // A tile cuts off whatever crosses its edge, so a line along an edge keeps half its width.
        // Drawing it on the opposite edge too gives the neighbouring tile the other half, and
        // together they make a full line.
        const double s = fill.spacing;
        m_out << "<defs><pattern id=\"" << id << "\" patternUnits=\"userSpaceOnUse\" width=\"" << s
              << "\" height=\"" << s << "\" patternTransform=\"rotate(" << fill.angle
              << ")\"><path d=\"M0 0H" << s << "M0 " << s << 'H' << s;
        if (fill.kind == PlotFillKind::CrossHatch)
            m_out << "M0 0V" << s << 'M' << s << " 0V" << s;
        m_out << "\" stroke=\"" << Hex(colour) << "\" stroke-width=\"" << width
              << "\"/></pattern></defs>\n";
        return id;
    }

    std::string RasterPattern(int index) {
        std::string id = "p" + std::to_string(index);
        if (index < 0 || static_cast<std::size_t>(index) >= m_plot.patterns.size())
            return id;
        if (std::find(m_patterns.begin(), m_patterns.end(), index) != m_patterns.end())
            return id;
        m_patterns.push_back(index);
        const PlotPattern& pattern = m_plot.patterns[static_cast<std::size_t>(index)];
        // A cell is never finer than one picture unit: at a scale of 0.1 it grows from about 3.39
        // to 10 plotter units, and the tile with it.
        const double cell = std::max(kPatternCell, 1 / m_scale);
        m_out << "<defs><pattern id=\"" << id << "\" patternUnits=\"userSpaceOnUse\" width=\""
              << pattern.width * cell << "\" height=\"" << pattern.height * cell << "\">";
        // Pen 0 leaves the cell unpainted, so what lies below shows through. Rows are turned over:
        // in a pattern 8 high, row 0 goes to y = 7 cells and row 7 to y = 0.
        for (int y = 0; y < pattern.height; ++y)
            for (int x = 0; x < pattern.width; ++x)
                if (const int pen = pattern.pens[static_cast<std::size_t>(y * pattern.width + x)])
                    m_out << "<rect x=\"" << x * cell << "\" y=\""
                          << (pattern.height - 1 - y) * cell << "\" width=\"" << cell
                          << "\" height=\"" << cell << "\" fill=\""
                          << Hex(PlotPenColour(m_plot, m_colours, pen)) << "\"/>";
        m_out << "</pattern></defs>\n";
        return id;
    }

    // Writes a label's characters as one path, since they share pen and width. The path is begun
    // at the first character that shows, so a label wholly blank or out of sight writes no
    // element.
    void Label(const PlotLabel& label) {
        Window(label.window);
        PlotRect clip = m_frame;
        if (label.window >= 0 && static_cast<std::size_t>(label.window) < m_plot.windows.size())
            clip = clip.Intersected(m_plot.windows[static_cast<std::size_t>(label.window)]);
        // The same clip as the open group's, used here to leave out characters that could not
        // show.
        const QRectF clipRect(QPointF(clip.min.x, clip.min.y), QPointF(clip.max.x, clip.max.y));
        bool open = false;
        for (std::size_t i = 0; i < label.text.size() && m_glyphs < kMaxDrawnGlyphs; ++i) {
            const char c = label.text[i];
            if (c == ' ')
                continue;
            // The index counts spaces as well, so a skipped space still moves the next character
            // on by one advance.
            const double cellX = label.start.x + label.directionX * label.advance * double(i);
            const double cellY = label.start.y + label.directionY * label.advance * double(i);
            // Maps a point of the character cell, where 1 is the full width or height, to plotter
            // units: slant first pushes it along by its height, then the label's direction turns
            // it. With width 10, height 20 and slant 0.5, (1, 1) goes 20 along and 20 across:
            // (+20, +20) from the cell for direction (1, 0), and (-20, +20) for (0, 1).
            auto at = [&](double x, double y) {
                const double along = x * label.charWidth + y * label.charHeight * label.slant;
                const double across = y * label.charHeight;
                return PlotPoint{cellX + label.directionX * along - label.directionY * across,
                                 cellY + label.directionY * along + label.directionX * across};
            };
            // The box is larger than the cell, from -0.4 to 1.2 in height and to 1.2 in width, to
            // leave room for strokes outside it. All four corners are needed because a turned or
            // slanted cell is not upright.
            PlotRect bounds;
            for (const PlotPoint& corner : {at(0, -0.4), at(1.2, -0.4), at(0, 1.2), at(1.2, 1.2)})
                bounds.Add(corner);
            if (!QRectF(QPointF(bounds.min.x, bounds.min.y), QPointF(bounds.max.x, bounds.max.y))
                     .intersects(clipRect))
                continue;
            // Counted over all labels, and just for characters that are in sight, so hidden ones
            // do not use up the limit.
            ++m_glyphs;
            if (!open) {
                m_out << "<path d=\"";
                open = true;
            }
            // This one is drawn here as a rectangle instead of being looked up in the font. Points
            // after the L need no letter of their own, since SVG repeats the command.
            if (c == kBoxGlyph) {
                m_out << 'M';
                m_out.Point(at(0.1, 0)) << 'L';
                m_out.Point(at(0.9, 0)) << ' ';
                m_out.Point(at(0.9, 1)) << ' ';
                m_out.Point(at(0.1, 1)) << 'Z';
                continue;
            }
            for (const std::vector<GlyphPoint>& line : StrokeGlyph(c))
                for (std::size_t k = 0; k < line.size(); ++k) {
                    m_out << (k == 0 ? 'M' : 'L');
                    m_out.Point(at(line[k].x, line[k].y));
                }
        }
        if (!open)
            return;
        m_out << '"';
        StrokeAttributes(PlotPenColour(m_plot, m_colours, label.pen), Width(label.width));
        m_out << "/>\n";
    }

    SvgOut& m_out;
    const Plot& m_plot;
    const PenColours& m_colours;
    PlotRect m_frame;
    double m_scale;
    // The window whose group is open, or -1 for none; it must agree with the tags already written.
    int m_window = -1;
    std::size_t m_glyphs = 0;
    // Ids of the hatches already defined, by what shapes them.
    std::map<std::tuple<bool, double, double, double, QRgb>, std::string> m_hatches;
    // Indices of the raster patterns already defined.
    std::vector<int> m_patterns;
};

} // namespace

tl::expected<void, std::string> WritePlotSvg(const Plot& plot, const PlotStyle& style, QSize size,
                                             QIODevice& device) {
    const QSize picture = PlotPictureSize(size, style.rotation);
    const QRectF target(QPointF(0, 0), QSizeF(picture));
    const QTransform t = PlotToTarget(plot, target, style);
    // The determinant is the factor for areas, so its root is that for lengths, whichever way the
    // plot is turned or mirrored: m12 = m21 = 0.1 with zeros elsewhere gives -0.01, and so 0.1.
    const double scale = std::sqrt(std::abs(t.determinant()));
    SvgOut out(device);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
        << picture.width() << "\" height=\"" << picture.height() << "\" viewBox=\"0 0 "
        << picture.width() << ' ' << picture.height() << "\">\n<title>Plot</title>\n"
        << "<rect width=\"" << picture.width() << "\" height=\"" << picture.height()
        << "\" fill=\"#ffffff\"/>\n";
    // Without a usable scale the document is just the white sheet; going on would divide by zero
    // in the widths.
    if (scale > 0) {
        out << "<g transform=\"matrix(";
        // SVG takes the six coefficients in this order. They need the nine places: to a tenth, a
        // factor of 0.04 would be written as 0 and the drawing would collapse.
        out.Precise(t.m11()) << ' ';
        out.Precise(t.m12()) << ' ';
        out.Precise(t.m21()) << ' ';
        out.Precise(t.m22()) << ' ';
        out.Precise(t.dx()) << ' ';
        out.Precise(t.dy()) << ")\">\n";
        SvgPlot(out, plot, style, PlotFrame(plot, style.fit), scale).Draw();
        out << "</g>\n";
    }
    out << "</svg>\n";
    // Earlier failures show here too, since SvgOut keeps them.
    if (!out.Flush())
        return tl::unexpected("the SVG could not be written: " +
                              device.errorString().toStdString());
    return {};
}
