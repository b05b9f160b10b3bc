// The traces as CSV, and their points in frequency and level.

#include <algorithm>
#include <cstdio>

#include "capture/plot_trace.h"

namespace {

// Cuts a longer result to 63 characters, as snprintf keeps within the buffer and ends the text.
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

bool HasFrequency(const PlotTraces& traces) {
    return traces.graticule && traces.scale.HasX();
}

bool HasLevel(const PlotTraces& traces) {
    return traces.graticule && traces.scale.HasY();
}

// A named plot's name and the numbers its traces take, before its note.
std::string Heading(const NamedTraces& plot, int first) {
    // With no name there is no heading, so the line in the CSV holds the scale note alone.
    if (plot.name.empty())
        return {};
    const std::size_t count = plot.traces.traces.size();
    std::string numbers;
    // Three traces beginning at number 4 give "(traces 4-6)"; a plot without traces gets its name
    // but no numbers.
    if (count == 1)
        numbers = " (trace " + std::to_string(first) + ")";
    else if (count > 1)
        numbers = " (traces " + std::to_string(first) + "-" +
                  std::to_string(first + static_cast<int>(count) - 1) + ")";
    return plot.name + numbers + ": ";
}

} // namespace

std::optional<double> TraceFrequency(const PlotTraces& traces, const TracePoint& point) {
    if (!traces.graticule || !traces.scale.HasX())
        return std::nullopt;
    const double start = *traces.scale.startHz, stop = *traces.scale.stopHz;
    // xDiv counts columns from the start edge: with 95 to 105 MHz over 10 columns, 2.5 gives 97.5
    // MHz.
    return start + point.xDiv / traces.graticule->columns * (stop - start);
}

std::optional<double> TraceLevel(const PlotTraces& traces, const TracePoint& point) {
    if (!traces.graticule || !traces.scale.HasY())
        return std::nullopt;
    // The reference level is the graticule's top line and yDiv counts up from the bottom: with 8
    // rows, a reference of -10 and 10 dB per division, yDiv 6 lies two rows down, at -30.
    return *traces.scale.referenceLevel -
           (traces.graticule->rows - point.yDiv) * *traces.scale.levelPerDivision;
}

std::string TracesCsv(std::span<const NamedTraces> plots) {
    // The columns every plot needs: the frequency when any gives one, a
    // level column for each unit the plots' levels are in.
    bool frequency = false;
    std::vector<std::string> units;
    for (const NamedTraces& plot : plots) {
        frequency = frequency || HasFrequency(plot.traces);
        // Units keep the order in which the plots first use them, each once; this order fixes the
        // level columns of the header and of the rows alike.
        if (HasLevel(plot.traces) &&
            std::find(units.begin(), units.end(), plot.traces.scale.levelUnit) == units.end())
            units.push_back(plot.traces.scale.levelUnit);
    }
    std::string csv;
    int number = 1;
    for (const NamedTraces& plot : plots) {
        csv += "# " + Heading(plot, number) + ScaleNote(plot.traces) + "\n";
        // Moves on by the plot's trace count, so that the headings announce the same numbers the
        // rows carry below.
        number += static_cast<int>(plot.traces.traces.size());
    }
    csv += "trace,x_div,y_div";
    if (frequency)
        csv += ",frequency_Hz";
    for (const std::string& unit : units)
        csv += ",level_" + unit;
    csv += '\n';
    number = 1;
    for (const NamedTraces& plot : plots) {
        const PlotTraces& traces = plot.traces;
        for (const std::vector<TracePoint>& trace : traces.traces) {
            for (const TracePoint& p : trace) {
                csv += std::to_string(number) + ',' + Format("%.4f", p.xDiv) + ',' +
                       Format("%.4f", p.yDiv);
                if (frequency) {
                    // The comma is written even when this plot has no frequency, so that the cells
                    // after it stay under their headings.
                    csv += ',';
                    if (const auto hz = TraceFrequency(traces, p))
                        csv += Format("%.1f", *hz);
                }
                for (const std::string& unit : units) {
                    csv += ',';
                    // A level goes only into the column of its own unit: with columns dBm and
                    // dBuV, a dBuV point of 57 ends its row in ",,57.000".
                    if (const auto level = TraceLevel(traces, p);
                        level && unit == traces.scale.levelUnit)
                        csv += Format("%.3f", *level);
                }
                csv += '\n';
            }
            // An empty trace writes no row but still uses up a number, as it did in the headings.
            ++number;
        }
    }
    return csv;
}

std::string TracesCsv(const PlotTraces& traces) {
    const NamedTraces one{{}, traces};
    return TracesCsv(std::span<const NamedTraces>(&one, 1));
}
