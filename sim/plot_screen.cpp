#include "plot_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "screen.h"

namespace {

// The graticule in plotter units: 10 x 8 divisions inside P1..P2.
constexpr int kLeft = 1000, kBottom = 1000, kDivW = 800, kDivH = 750, kDivsX = 10, kDivsY = 8;
constexpr int kRight = kLeft + kDivsX * kDivW, kTop = kBottom + kDivsY * kDivH;
constexpr double kDbPerDiv = 10.0;
constexpr double kCenterGHz = 1.5, kSpanGHz = 0.2;
constexpr char kEtx = '\x03';

class Hpgl {
public:
    Hpgl& operator<<(const std::string& text) {
        m_text += text;
        return *this;
    }
    std::vector<uint8_t> Bytes() const { return {m_text.begin(), m_text.end()}; }

private:
    std::string m_text;
};

std::string Num(double value, const char* format = "%.0f") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Pair(int x, int y, const char* between = ",") {
    return std::to_string(x) + between + std::to_string(y);
}

// The frame as one PD of four pairs, ";" after each instruction.
void Frame(Hpgl& out) {
    out << "PU" + Pair(kLeft, kBottom) + ";PD" + Pair(kLeft, kTop) + "," + Pair(kRight, kTop) +
               "," + Pair(kRight, kBottom) + "," + Pair(kLeft, kBottom) + ";\r\n";
}

// The divisions: the vertical lines with blanks and line ends between
// instructions, the horizontal ones with no separator at all.
void Graticule(Hpgl& out) {
    for (int i = 1; i < kDivsX; ++i) {
        const int x = kLeft + i * kDivW;
        out << "PU " + Pair(x, kBottom, " ") + "\nPD " + Pair(x, kTop, " ") + "\n";
    }
    for (int i = 1; i < kDivsY; ++i) {
        const int y = kBottom + i * kDivH;
        out << "PU" + Pair(kLeft, y) + "PD" + Pair(kRight, y);
    }
    out << ";\r\n";
}

int DbToY(double db) {
    const double y = kTop + db / kDbPerDiv * kDivH;
    return static_cast<int>(std::lround(std::clamp(y, double(kBottom), double(kTop))));
}

// The trace in pen 2: absolute pairs with decimals, eight pairs to a PD,
// each PD on a line of its own.
void Trace(Hpgl& out, const std::vector<double>& levels) {
    const double step = double(kRight - kLeft) / double(levels.size() - 1);
    // The pen is lifted before it is changed: a plotter draws the move to
    // the trace's start otherwise.
    out << "PU;SP2;PA" + Num(kLeft, "%.1f") + "," + Num(DbToY(levels[0]), "%.1f") + ";";
    std::size_t i = 1;
    while (i < levels.size()) {
        std::string pd = "PD";
        for (int n = 0; n < 8 && i < levels.size(); ++n, ++i)
            pd += (n ? "," : "") + Num(kLeft + double(i) * step, "%.1f") + "," +
                  Num(DbToY(levels[i]), "%.1f");
        out << pd + "\r\n";
    }
    out << "PU;\n";
}

std::size_t PeakIndex(const std::vector<double>& levels) {
    std::size_t peak = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
        if (levels[i] > levels[peak])
            peak = i;
    return peak;
}

// A marker over the peak: a triangle drawn with relative moves, signs and
// all.
void Marker(Hpgl& out, const std::vector<double>& levels) {
    const std::size_t peak = PeakIndex(levels);
    const double step = double(kRight - kLeft) / double(levels.size() - 1);
    const int x = kLeft + static_cast<int>(std::lround(double(peak) * step));
    const int y = DbToY(levels[peak]) + 40;
    out << "PU" + Pair(x, y) + ";PR-60,120;PD120,0,-60,-120;PA;\n";
}

void Label(Hpgl& out, int x, int y, const std::string& text, const char* after) {
    out << "PU" + Pair(x, y) + ";LB" + text + kEtx + after;
}

void Annotations(Hpgl& out, int printNumber, const std::vector<double>& levels) {
    out << "SP1;DI1,0;SI.19,.27;";
    char number[16];
    std::snprintf(number, sizeof number, "%04d", printNumber);
    Label(out, kLeft, kTop + 500, "HP 8563E  ZORVIK-SIM", "\r\n");
    Label(out, kRight - 2400, kTop + 500, std::string("PRINT #") + number, ";");
    Label(out, kLeft, kTop + 150, "REF .0 DBM  ATTEN 10 DB  10 DB/", "");
    Label(out, kLeft, kBottom - 400, "CENTER 1.500 GHZ", "\n");
    Label(out, kRight - 2700, kBottom - 400, "SPAN 200.0 MHZ", ";\n");
    // The marker's read-out, as the analyser prints it above the graticule.
    const std::size_t peak = PeakIndex(levels);
    const double ghz =
        kCenterGHz - kSpanGHz / 2 + kSpanGHz * double(peak) / double(levels.size() - 1);
    Label(out, kRight - 3600, kTop + 150,
          "MKR " + Num(levels[peak], "%.2f") + "dBm " + Num(ghz, "%.4f") + "GHz", ";");
    // The level scale, run up the left edge.
    out << "DI0,1;SI0.15,0.2;";
    Label(out, kLeft - 150, kBottom, "-80 DB  .. 0 DB", ";");
    out << "DI;\n";
}

} // namespace

std::vector<uint8_t> PlotBytes(int printNumber) {
    const std::vector<double> levels = TraceLevels(printNumber);
    Hpgl out;
    out << "IN;DF;SP1;\r\n";
    Frame(out);
    Graticule(out);
    Trace(out, levels);
    Marker(out, levels);
    Annotations(out, printNumber, levels);
    out << "PU;SP0;\r\n";
    return out.Bytes();
}

const std::vector<std::string>& PlotterQueries() {
    static const std::vector<std::string> queries = {"OI;", "OP;", "OH;", "OF;", "OS;"};
    return queries;
}
