// libFuzzer target: the HP-GL parser and the plot detector on arbitrary
// bytes, every instruction Zorvik knows included. Nothing may crash, every
// count stays under its cap and every coordinate, size and index within
// bounds; a plot's start lies inside the stream, and the detector says the
// same fed in two pieces as whole; the parser draws the same fed in two
// pieces as whole; each plotter question is met once, in order, inside the
// stream, with an answer of bounded length; the trace data read from the
// plot has finite points inside its graticule, and its CSV is written.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/hpgl_parser.h"
#include "capture/plot_detector.h"
#include "capture/plot_trace.h"

namespace {

bool Within(double v) {
    return std::isfinite(v) && std::abs(v) <= kMaxPlotCoordinate;
}

bool Within(const PlotPoint& p) {
    return Within(p.x) && Within(p.y);
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CheckPlot(const Plot& plot) {
    std::size_t points = 0;
    for (const PlotStroke& stroke : plot.strokes) {
        Check(stroke.pen >= 1 && stroke.pen < kMaxPlotPens && stroke.points.size() >= 2);
        Check(std::isfinite(stroke.patternLength) && Within(stroke.width));
        Check(stroke.window >= -1 && stroke.window < static_cast<int>(plot.windows.size()));
        Check(stroke.lineType < kUserLineType ||
              stroke.lineType - kUserLineType < static_cast<int>(plot.userLineTypes.size()));
        Check(stroke.fill.kind != PlotFillKind::Pattern ||
              (stroke.fill.pattern >= 0 &&
               stroke.fill.pattern < static_cast<int>(plot.patterns.size())));
        Check(std::isfinite(stroke.fill.spacing) && std::isfinite(stroke.fill.angle));
        uint32_t previous = 0;
        for (const uint32_t ring : stroke.rings) {
            Check(ring > previous && ring < stroke.points.size());
            previous = ring;
        }
        points += stroke.points.size();
        for (const PlotPoint& p : stroke.points)
            Check(Within(p));
    }
    Check(points <= kMaxPlotPoints && plot.labels.size() <= kMaxPlotLabels);
    Check(plot.windows.size() <= kMaxPlotWindows && plot.patterns.size() <= kMaxPlotPatterns);
    for (const PlotLabel& label : plot.labels) {
        Check(label.text.size() <= kMaxLabelLength && label.pen >= 1 && label.pen < kMaxPlotPens);
        Check(Within(label.start) && Within(label.charWidth) && Within(label.charHeight) &&
              Within(label.advance) && Within(label.directionX) && Within(label.directionY) &&
              Within(label.slant));
        for (const char c : label.text)
            Check((c >= ' ' && c <= '~') || c == kBoxGlyph);
    }
    Check(Within(plot.p1) && Within(plot.p2) && Within(plot.hardClipMax));
    Check(plot.unknownInstructions >= 0 && plot.missingGlyphs >= 0);
}

void CheckTraces(const PlotTraces& traces) {
    Check(traces.graticule || traces.traces.empty());
    if (traces.graticule) {
        const Graticule& g = *traces.graticule;
        Check(g.columns > 0 && g.rows > 0 && !g.box.Empty());
        for (const std::vector<TracePoint>& trace : traces.traces) {
            Check(trace.size() >= kMinTracePoints);
            for (const TracePoint& p : trace)
                Check(std::isfinite(p.xDiv) && std::isfinite(p.yDiv) && p.xDiv > -1 &&
                      p.xDiv < g.columns + 1 && p.yDiv > -1 && p.yDiv < g.rows + 1);
        }
    }
    Check(!TracesCsv(traces).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> stream(data, size);
    const auto start = FindPlotStart(stream);
    Check(!start || *start < size);
    PlotDetector pieces;
    pieces.Scan(stream.first(size / 2));
    const bool plot = pieces.Finish(stream) == PlotDetector::Verdict::Plot;
    Check(plot == start.has_value() && (!plot || pieces.Start() == *start));

    std::size_t lastQuery = 0;
    const Plot whole = ParseHpgl(stream, [&](const PlotterQueryEvent& event) {
        Check(event.end > lastQuery && event.end <= size &&
              PlotterAnswer(event.query, event.state).size() <= 64);
        lastQuery = event.end;
    });
    CheckPlot(whole);
    CheckTraces(ExtractTraces(whole));

    HpglParser split;
    split.Feed(stream.first(size / 3));
    split.Feed(stream.subspan(size / 3));
    split.Finish();
    const Plot parts = split.Take();
    Check(parts.strokes.size() == whole.strokes.size() &&
          parts.labels.size() == whole.labels.size());
    for (std::size_t i = 0; i < whole.strokes.size(); ++i)
        Check(parts.strokes[i].points == whole.strokes[i].points);
    return 0;
}
