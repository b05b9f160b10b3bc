#pragma once

// The plotter's state machine behind HpglParser: what each instruction
// does to the pen, the scaling, the labels and the drawing. Private to the
// parser's files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/hpgl_lexer.h"
#include "capture/hpgl_parser.h"
#include "capture/plot.h"
#include "capture/plotter_query.h"

namespace Hpgl {

inline double ClampUnits(double v) {
    if (!(v == v)) // NaN
        return 0;
    return v < -kMaxPlotCoordinate ? -kMaxPlotCoordinate
                                   : (v > kMaxPlotCoordinate ? kMaxPlotCoordinate : v);
}

inline PlotPoint ClampPoint(PlotPoint p) {
    return {ClampUnits(p.x), ClampUnits(p.y)};
}

inline PlotPoint Shifted(PlotPoint p, double dx, double dy) {
    return ClampPoint({p.x + dx, p.y + dy});
}

// How a figure instruction gives its points: in user units, or as steps
// from the pen (AA/AR, AT/RT, EA/ER, RA/RR).
enum class Placing { Absolute, Relative };
// Whether a closed figure is outlined or filled (EA/RA, EW/WG).
enum class Figure { Edged, Filled };

class Machine final : public LexerSink {
public:
    Machine(PlotterQueryVisitor onQuery, PlotPageVisitor onPage);

    void Feed(std::span<const uint8_t> bytes) { m_lexer.Feed(bytes); }
    void Finish();
    void ClearDrawing();
    const Plot& Drawing() const { return m_plot; }
    Plot TakeDrawing();
    std::size_t Offset() const { return m_lexer.Offset(); }

    // LexerSink
    void Begin(Instruction instruction, std::size_t offset) override;
    void Number(double value) override;
    void Char(uint8_t byte) override;
    void End(bool complete) override;
    void Unknown(std::size_t offset) override;

private:
    // Size, direction and slant of label characters.
    struct Cell {
        double width, height, advance, lineFeed;
        double dirX, dirY; // unit vector of the run, in current coordinates
        double slant;
    };

    // User units to plotter units: plotter = origin + (user - userMin) * scale.
    struct Scaling {
        double originX = 0, originY = 0;
        double userMinX = 0, userMinY = 0;
        double scaleX = 1, scaleY = 1;
    };

    // The polygon buffer (PM): its points, whether each was reached with
    // the pen down, and where each ring after the first begins.
    struct Polygon {
        std::vector<PlotPoint> points; // current coordinates
        std::vector<bool> down;
        std::vector<uint32_t> rings;
        bool ringOpen = false;
    };

    // PE's reading state.
    struct Encoded {
        enum class Next : uint8_t { Coordinate, Pen, Fraction };
        Next next = Next::Coordinate;
        int base = 64;
        int fractionBits = 0;
        bool absolute = false;
        bool penUp = false;
        bool haveX = false;
        double x = 0;
        uint64_t value = 0;
        int shift = 0;
        bool overflow = false;
    };

    // ----- hpgl_machine.cpp: dispatch, settings, pen and strokes
    void Execute();
    void Query(PlotterQuery query, std::size_t end);
    PlotterState CurrentState() const;
    const double* Params(int needed) const { return m_count >= needed ? m_params.data() : nullptr; }
    double Param(int i, double fallback) const { return i < m_count ? m_params[i] : fallback; }
    void Initialize();
    void Defaults();
    void InputP1P2(bool relative);
    void Scale();
    void UpdateScaling();
    void SelectPen(long n);
    void LineType();
    void UserLineType();
    void PenWidth();
    void LineAttributes();
    void InputWindow();
    void Rotate();
    void PlotSize();
    void PenColour();
    void ColourRange();
    void FillType();
    void PageEnd();
    void NotePageStart(std::size_t offset);

    // Coordinates.
    PlotPoint ToPlotter(double x, double y) const;
    PlotPoint Relative(double dx, double dy) const;
    PlotPoint Placed(Placing placing, double x, double y) const;
    PlotPoint Paper(PlotPoint p) const;     // current coordinates to the paper's
    PlotPoint FromPaper(PlotPoint p) const; // and back
    PlotPoint PaperDirection(double dx, double dy) const;
    PlotRect CurrentHardClip() const;
    double Diagonal() const;

    // Strokes.
    PlotStroke NewStroke(bool filled) const;
    double PatternLength() const;
    void Move(PlotPoint to, bool draw);
    void MovePair(double x, double y);
    void AddPoint(PlotPoint paper);
    void CloseStroke();
    bool StoreStroke(PlotStroke stroke);
    void StoreClosed(const std::vector<PlotPoint>& points, bool filled);
    void Drawn() { m_drawnSincePage = true; }

    // ----- hpgl_figures.cpp: arcs, circles, rectangles, wedges, ticks, curves, polygons
    std::vector<PlotPoint> ArcPoints(PlotPoint center, PlotPoint from, double sweep,
                                     double chord) const;
    void Circle();
    void Arc(Placing placing);
    void ThreePointArc(Placing placing);
    void Rectangle(Placing placing, Figure figure);
    void Wedge(Figure figure);
    void Tick(bool xTick);
    void TickLength();
    void BezierNumber(double value);
    void Bezier(PlotPoint c1, PlotPoint c2, PlotPoint end);
    void PolygonMode();
    void PolygonMove(PlotPoint to, bool draw);
    void PolygonRing(const std::vector<PlotPoint>& ring);
    void CloseRing();
    void FillPolygon();
    void EdgePolygon();
    PlotFill CurrentFill() const;

    // ----- hpgl_labels.cpp: labels, character sets, symbols, user characters
    Cell CurrentCell() const;
    void StartLabel();
    void LabelChar(uint8_t b);
    void EndLabelLine();
    void StoreLabel(PlotPoint origin, const std::string& text, std::size_t count, int labelOrigin);
    void CharacterPlot();
    void SetSize(bool relative);
    void SetDirection(bool relative);
    void SetLabelOrigin();
    void SetSlant();
    void ExtraSpace();
    void DesignateSet(bool alternate);
    void Symbol(PlotPoint at);
    void UserCharNumber(double value);
    void EndUserChar();
    void PrintBufferedLabel();
    PlotPoint CellPoint(PlotPoint origin, const Cell& cell, double along, double across) const;

    // ----- hpgl_encoded.cpp: PE
    void EncodedByte(uint8_t b);
    void EncodedValue(int64_t value);

    Lexer m_lexer{*this};
    PlotterQueryVisitor m_onQuery;
    PlotPageVisitor m_onPage;
    Plot m_plot;

    // The instruction being read and its parameters: the first few kept,
    // all counted.
    static constexpr int kKeptParams = 24;
    Instruction m_instruction = Instruction::kCount;
    std::array<double, kKeptParams> m_params{};
    int m_count = 0;
    bool m_haveX = false; // PU/PD/PA/PR: the x of a pair read
    double m_x = 0;
    std::vector<double> m_longParams; // RF's cells, UL's gaps
    std::size_t m_endOffset = 0;      // where the instruction ended

    // The 7470A's status byte without its pen-down bit, and its last error.
    int m_status = PlotterStatusBit::kInitialized | PlotterStatusBit::kReady;
    int m_error = 0;

    // Pen and coordinates.
    PlotPoint m_pen;     // current coordinates, plotter units
    PlotPoint m_crPoint; // where a carriage return in a label goes back to
    bool m_penDown = false;
    bool m_relative = false; // PR rather than PA
    int m_penNumber = 1;
    int m_penCount = 8; // NP
    int m_rotation = 0; // RO: 0, 90, 180 or 270
    bool m_plotSizeSet = false;
    int m_window = -1;

    // Scaling.
    int m_scaleType = -1; // -1 off; 0 anisotropic, 1 isotropic, 2 point factor
    std::array<double, 6> m_scaleParams{};
    Scaling m_scaling;

    // Lines and fills.
    int m_lineType = -1;
    double m_patternPercent = 4;
    double m_patternAbsolute = 0; // LT's length in plotter units (mode 1), 0 when a percentage
    std::array<int, 9> m_userTypeIds{}; // per line type 1..8: 1 + Plot::userLineTypes index
    std::array<double, kMaxPlotPens> m_penWidths{}; // PW, plotter units; 0 the default
    bool m_widthRelative = false;                   // WU 1
    PlotCap m_cap = PlotCap::Round;
    PlotJoin m_join = PlotJoin::Round;
    PlotFillKind m_fillKind = PlotFillKind::Solid;
    double m_fillSpacing = 0; // plotter units; 0 the default
    double m_fillAngle = 0;
    double m_fillShade = 100;
    int m_fillPattern = -1;
    double m_fillPenWidth = 12;   // PT, plotter units
    std::array<int, 9> m_rfIds{}; // RF index 1..8: 1 + Plot::patterns index
    std::array<double, 6> m_colourRange = {0, 255, 0, 255, 0, 255};

    // Ticks, symbols.
    double m_tickUp = 0.5, m_tickDown = 0.5; // TL, percent
    uint8_t m_symbol = 0;

    // Labels.
    bool m_relativeSize = true;
    double m_sizeW = 0.75, m_sizeH = 1.5;
    bool m_relativeDirection = false;
    double m_run = 1, m_rise = 0;
    double m_slant = 0;
    double m_extraSpaces = 0, m_extraLines = 0;
    int m_labelOrigin = 1;
    int m_standardSet = 0, m_alternateSet = 0;
    bool m_alternate = false;
    std::string m_bufferedLabel; // BL, raw bytes

    // The label line being read: its origin, its text and its length in
    // characters (which goes on counting when the text is full).
    Cell m_cell{};
    PlotPoint m_lineOrigin;
    std::string m_lineText;
    std::size_t m_lineCount = 0;

    // User-defined character (UC) being drawn.
    PlotPoint m_ucOrigin;
    double m_ucX = 0, m_ucY = 0;
    bool m_ucDown = false, m_ucHaveX = false;
    double m_ucPendingX = 0;

    // Curves (BZ, BR): the numbers of the curve being read.
    std::array<double, 6> m_curve{};
    int m_curveCount = 0;

    // Polygon mode.
    bool m_polygonMode = false;
    Polygon m_polygon;

    Encoded m_encoded;

    // The stroke being drawn: the last of m_plot.strokes while open.
    bool m_strokeOpen = false;
    std::size_t m_storedPoints = 0; // every point kept, the open stroke's included
    bool m_drawnSincePage = false;
};

} // namespace Hpgl
