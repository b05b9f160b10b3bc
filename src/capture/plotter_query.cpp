#include "capture/plotter_query.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

struct QueryName {
    std::string_view name;
    PlotterQuery query;
};

constexpr std::array<QueryName, 9> kQueryNames = {{
    {"OA", PlotterQuery::OA},
    {"OC", PlotterQuery::OC},
    {"OD", PlotterQuery::OD},
    {"OE", PlotterQuery::OE},
    {"OF", PlotterQuery::OF},
    {"OH", PlotterQuery::OH},
    {"OI", PlotterQuery::OI},
    {"OP", PlotterQuery::OP},
    {"OS", PlotterQuery::OS},
}};

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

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

std::optional<PlotterQuery> PlotterQueryNamed(char a, char b) {
    const char name[2] = {Upper(a), Upper(b)};
    for (const QueryName& entry : kQueryNames)
        if (entry.name == std::string_view(name, 2))
            return entry.query;
    return std::nullopt;
}

std::string PlotterAnswer(PlotterQuery query, const PlotterState& state) {
    switch (query) {
    case PlotterQuery::OI:
        return "7470A";
    case PlotterQuery::OP:
        return Pair(state.p1) + "," + Pair(state.p2);
    case PlotterQuery::OH:
        return Pair(state.hardClipMin) + "," + Pair(state.hardClipMax);
    case PlotterQuery::OF:
        return "40,40";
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
