#include "capture/plotter_query.h"

#include <cmath>

namespace {

// Coordinates go out as whole plotter units, as the 7470A gives them.
std::string Whole(double v) {
    return std::to_string(static_cast<long long>(std::lround(v)));
}

std::string Pair(PlotPoint p) {
    return Whole(p.x) + "," + Whole(p.y);
}

std::string Position(PlotPoint p, bool penDown) {
    return Pair(p) + (penDown ? ",1" : ",0");
}

} // namespace

std::string PlotterAnswer(PlotterQuery query, const PlotterState& state) {
    switch (query) {
    case PlotterQuery::OI:
        return "7470A";
    case PlotterQuery::OP:
        return Pair(state.p1) + "," + Pair(state.p2);
    case PlotterQuery::OH:
        return Pair(state.hardClipMin) + "," + Pair(state.hardClipMax);
    case PlotterQuery::OW:
        return Pair(state.window.min) + "," + Pair(state.window.max);
    case PlotterQuery::OF:
        return "40,40";
    case PlotterQuery::OO:
        // Pen selection and arcs and circles, as the 7470A has them.
        return "0,1,0,0,1,0,0,0";
    case PlotterQuery::OS:
        return std::to_string(state.status);
    case PlotterQuery::OE:
        return std::to_string(state.error);
    case PlotterQuery::OA:
        return Position(state.pen, state.penDown);
    case PlotterQuery::OC:
        return Position(state.commanded, state.penDown);
    case PlotterQuery::OD:
        // No point is ever digitized: the last one is where the pen is.
        return Position(state.pen, state.penDown);
    }
    return {};
}
