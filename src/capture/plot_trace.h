#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/plot.h"

// The numbers behind a plot: the traces an instrument drew inside its
// graticule, as points in graticule divisions and, when the plot's labels
// give the scale, in frequency and level.

// The graticule: the largest axis-aligned rectangle whose inside is
// divided at equal steps by grid lines, or by ticks on its edges.
struct Graticule {
    PlotRect box;
    int columns = 0; // divisions across
    int rows = 0;    // divisions up
};

// The scale the labels give: x from centre and span or start and stop,
// y from the reference level (at the top line) and the decibels per
// division; each with the labels' text it came from.
struct TraceScale {
    std::optional<double> startHz, stopHz;
    std::optional<double> referenceLevel, levelPerDivision;
    std::string levelUnit = "dBm"; // dBm, dBuV or dBmV
    std::string xSource, ySource;  // the labels' words, as printed

    bool HasX() const { return startHz && stopHz; }
    bool HasY() const { return referenceLevel && levelPerDivision; }
};

// A marker read-out ("MKR -20.83dBm 460.000kHz"), when the plot has one.
struct TraceMarker {
    double level = 0;
    double frequencyHz = 0;
    std::string text;
};

struct TracePoint {
    double xDiv = 0; // divisions from the graticule's lower-left corner
    double yDiv = 0;
};

struct PlotTraces {
    std::optional<Graticule> graticule;
    std::vector<std::vector<TracePoint>> traces;
    TraceScale scale;
    std::optional<TraceMarker> marker;
};

// A trace: a pen-down line inside the graticule whose x advances, of at
// least this many points, that is no grid line.
inline constexpr std::size_t kMinTracePoints = 50;

// Finds the graticule, the traces in it and the scale its labels give.
PlotTraces ExtractTraces(const Plot& plot);

// The plot's labels as lines of text: labels that run left to right on
// one baseline joined in order (a space where there is a gap), each other
// label a line of its own.
std::vector<std::string> PlotLabelLines(const Plot& plot);

// Reads the scale and the marker from label texts (lines of a plot's
// labels), in the forms spectrum analysers print them: "CENTER 1.500 GHZ",
// "SPAN 200.0 MHZ", "START", "STOP", "REF .0 DBM", "RL 0dBm", "10 DB/".
TraceScale ReadTraceScale(const std::vector<std::string>& lines);
std::optional<TraceMarker> ReadTraceMarker(const std::vector<std::string>& lines);

// The traces as CSV: a comment line saying where the scale came from (or
// that there was none), the header
// trace,x_div,y_div[,frequency_Hz][,level_<unit>], and a row per point.
std::string TracesCsv(const PlotTraces& traces);

// The traces of several plots in one CSV: a comment line for each plot,
// headed by its name and the numbers its traces take, then one header
// with every column any plot needs, and the rows of every trace, numbered
// on from plot to plot. A column a plot has no value for is left empty.
struct NamedTraces {
    std::string name;
    PlotTraces traces;
};
std::string TracesCsv(std::span<const NamedTraces> plots);

// The frequency and level of a point, when the scale gives them.
std::optional<double> TraceFrequency(const PlotTraces& traces, const TracePoint& point);
std::optional<double> TraceLevel(const PlotTraces& traces, const TracePoint& point);
