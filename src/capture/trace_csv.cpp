// The traces as CSV, and their points in frequency and level.

#include <cstdio>

#include "capture/plot_trace.h"

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Where the scale came from, or what was missing.
std::string ScaleNote(const PlotTraces& traces) {
    if (!traces.graticule)
        return "no graticule in the plot: no traces";
    const TraceScale& s = traces.scale;
    if (!s.HasX() && !s.HasY())
        return "no scale in the plot's labels: x and y in graticule divisions only";
    std::string note = s.HasX() ? "x from " + s.xSource : "no frequency scale in the plot's labels";
    note += "; ";
    note += s.HasY() ? "y from " + s.ySource : "no level scale in the plot's labels";
    return note;
}

} // namespace

std::optional<double> TraceFrequency(const PlotTraces& traces, const TracePoint& point) {
    if (!traces.graticule || !traces.scale.HasX())
        return std::nullopt;
    const double start = *traces.scale.startHz, stop = *traces.scale.stopHz;
    return start + point.xDiv / traces.graticule->columns * (stop - start);
}

std::optional<double> TraceLevel(const PlotTraces& traces, const TracePoint& point) {
    if (!traces.graticule || !traces.scale.HasY())
        return std::nullopt;
    return *traces.scale.referenceLevel -
           (traces.graticule->rows - point.yDiv) * *traces.scale.levelPerDivision;
}

std::string TracesCsv(const PlotTraces& traces, const std::string& name, int firstTrace) {
    std::string csv =
        "# " + (name.empty() ? std::string() : name + ": ") + ScaleNote(traces) + "\n";
    const bool x = traces.graticule && traces.scale.HasX();
    const bool y = traces.graticule && traces.scale.HasY();
    csv += "trace,x_div,y_div";
    if (x)
        csv += ",frequency_Hz";
    if (y)
        csv += ",level_" + traces.scale.levelUnit;
    csv += '\n';
    int number = firstTrace;
    for (const std::vector<TracePoint>& trace : traces.traces) {
        for (const TracePoint& p : trace) {
            csv += std::to_string(number) + ',' + Format("%.4f", p.xDiv) + ',' +
                   Format("%.4f", p.yDiv);
            if (x)
                csv += ',' + Format("%.1f", *TraceFrequency(traces, p));
            if (y)
                csv += ',' + Format("%.3f", *TraceLevel(traces, p));
            csv += '\n';
        }
        ++number;
    }
    return csv;
}
