// libFuzzer target: the HP-GL parser and the plot detector on arbitrary
// bytes. Nothing may crash, every count stays under its cap and every
// coordinate and size within the clamp, a plot's start lies inside the
// stream, and each plotter question is met once, in order, inside the
// stream, with an answer of bounded length.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/hpgl_parser.h"

namespace {

bool Within(double v) {
    return std::isfinite(v) && std::abs(v) <= kMaxPlotCoordinate;
}

bool Within(const PlotPoint& p) {
    return Within(p.x) && Within(p.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> stream(data, size);
    if (const auto start = IsPlotStream(stream); start && *start >= size)
        std::abort();

    std::size_t lastQuery = 0;
    const Plot plot = ParseHpgl(stream, [&](const PlotterQueryEvent& event) {
        if (event.end <= lastQuery || event.end > size ||
            PlotterAnswer(event.query, event.state).size() > 64)
            std::abort();
        lastQuery = event.end;
    });
    std::size_t points = 0;
    for (const PlotStroke& stroke : plot.strokes) {
        if (stroke.pen < 1 || stroke.pen > 8 || stroke.points.size() < 2 ||
            !std::isfinite(stroke.patternLength))
            std::abort();
        points += stroke.points.size();
        for (const PlotPoint& p : stroke.points)
            if (!Within(p))
                std::abort();
    }
    if (points > kMaxPlotPoints || plot.labels.size() > kMaxPlotLabels)
        std::abort();
    for (const PlotLabel& label : plot.labels) {
        if (label.text.size() > kMaxLabelLength || label.pen < 1 || label.pen > 8 ||
            !Within(label.start) || !Within(label.charWidth) || !Within(label.charHeight) ||
            !Within(label.advance) || !Within(label.directionX) || !Within(label.directionY))
            std::abort();
    }
    if (!Within(plot.p1) || !Within(plot.p2) || plot.unknownInstructions < 0)
        std::abort();
    return 0;
}
