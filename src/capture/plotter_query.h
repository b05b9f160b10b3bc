#pragma once

#include <cstddef>
#include <string>

#include "capture/plot.h"

// The plotter's output instructions: what an instrument that is the bus
// controller asks the plotter before and while it plots. Zorvik answers as
// an HP 7470A does.
enum class PlotterQuery { OA, OC, OD, OE, OF, OH, OI, OO, OP, OS, OW };

// The 7470A status byte's bits (OS).
namespace PlotterStatusBit {
inline constexpr int kPenDown = 1;
inline constexpr int kP1P2Changed = 2; // cleared when OP is read
inline constexpr int kInitialized = 8; // set by power-up and IN, cleared when OS is read
inline constexpr int kReady = 16;      // ready for data: always, paper is always loaded
inline constexpr int kError = 32;      // cleared when OE is read
} // namespace PlotterStatusBit

// The 7470A error numbers (OE) that a stream can cause here.
inline constexpr int kPlotterErrorUnknownInstruction = 1;

// What the plotter knows when it is asked.
struct PlotterState {
    PlotPoint p1 = kDefaultP1;
    PlotPoint p2 = kDefaultP2;
    PlotPoint hardClipMin = kHardClipMin;
    PlotPoint hardClipMax = kHardClipMax;
    PlotRect window{kHardClipMin, kHardClipMax}; // IW's, else the hard-clip limits
    PlotPoint pen;                               // where the pen is, plotter units
    PlotPoint commanded;                         // the same in user units while SC scales
    bool penDown = false;
    int status = PlotterStatusBit::kInitialized | PlotterStatusBit::kReady;
    int error = 0;
};

// One output instruction met in a stream: which, the offset just past its
// two letters (the plotter answers without waiting for a terminator), and
// the plotter's state at that point.
struct PlotterQueryEvent {
    PlotterQuery query;
    std::size_t end = 0;
    PlotterState state;
};

// The 7470A's answer to a query, without the output terminator:
// OI "7470A", OP "P1x,P1y,P2x,P2y", OH the hard-clip limits the same way,
// OF "40,40", OS and OE a decimal number, OA/OC/OD "x,y,pen" (pen 1 when
// down), OO the options "0,1,0,0,1,0,0,0", OW the window as OH.
std::string PlotterAnswer(PlotterQuery query, const PlotterState& state);
