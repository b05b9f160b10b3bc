#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The simulated analyser's screen as an HP-GL plot, for an instrument that
// plots in place of printing: IN;DF; then the frame and graticule in pen
// 1, the trace (TraceLevels, one point per column) in pen 2, the
// annotations and the marker's read-out as labels (LB ... ETX) in pen 1,
// and the pen put away. The separators vary as real instruments' do:
// ";" after some instructions, line ends or blanks after others, none at
// all between some, and several coordinate pairs to one PD.
std::vector<uint8_t> PlotBytes(int printNumber);

// The GPIB address the instrument plots to as the bus controller: HP's
// plotters' default.
inline constexpr int kPlotterAddress = 5;

// The queries an instrument that is the bus controller sends the plotter
// before it plots, in order, each answered with one line.
const std::vector<std::string>& PlotterQueries();
