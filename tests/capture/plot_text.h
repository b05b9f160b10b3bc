#pragma once

// Plots written as short texts, so that a test's table can say what a
// stream must draw.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>
#include <span>
#include <vector>

#include "capture/hpgl_parser.h"
#include "support/bytes.h"

namespace PlotText {

inline QString Number(double v) {
    return QString::number(std::round(v * 100) / 100, 'g', 12);
}

inline QString Point(const PlotPoint& p) {
    return Number(p.x) + ',' + Number(p.y);
}

// A fill as text: nothing for solid, h (hatch) or x (cross-hatch) with
// spacing@angle, s with the shade, p with the pattern; w for non-zero
// winding; R and the ring starts.
inline QString FillText(const PlotStroke& stroke) {
    QString text;
    const PlotFill& fill = stroke.fill;
    switch (fill.kind) {
    case PlotFillKind::Solid:
        break;
    case PlotFillKind::Hatch:
    case PlotFillKind::CrossHatch:
        text += QString(fill.kind == PlotFillKind::Hatch ? "h" : "x") + Number(fill.spacing) + '@' +
                Number(fill.angle);
        break;
    case PlotFillKind::Shade:
        text += 's' + Number(fill.shade);
        break;
    case PlotFillKind::Pattern:
        text += 'p' + QString::number(fill.pattern);
        break;
    }
    if (!fill.evenOdd)
        text += 'w';
    for (const uint32_t ring : stroke.rings)
        text += 'R' + QString::number(ring);
    return text;
}

// The strokes as text: "pen[f<fill>][Ltype/length]:x,y x,y ..." joined by " | ".
inline QString StrokesText(const std::vector<PlotStroke>& all) {
    QStringList strokes;
    for (const PlotStroke& stroke : all) {
        QString text = QString::number(stroke.pen);
        if (stroke.filled)
            text += 'f' + FillText(stroke);
        if (stroke.lineType >= 0)
            text += QString("L%1/%2").arg(stroke.lineType).arg(Number(stroke.patternLength));
        QStringList points;
        for (const PlotPoint& p : stroke.points)
            points << Point(p);
        strokes << text + ':' + points.join(' ');
    }
    return strokes.join(" | ");
}

inline QString StrokesText(const Plot& plot) {
    return StrokesText(plot.strokes);
}

inline Plot Parse(const QByteArray& stream) {
    return ParseHpgl(TestSupport::Span(stream));
}

// The stream fed one byte at a time, as a slow line brings it.
inline Plot ParseByteByByte(const QByteArray& stream) {
    HpglParser parser;
    for (const char c : stream)
        parser.Feed(TestSupport::Span(QByteArray(1, c)));
    parser.Finish();
    return parser.Take();
}

} // namespace PlotText
