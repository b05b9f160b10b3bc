#include "capture/hpgl_parser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "capture/hpgl_lexer.h"

// The plotter's state machine. The pen position is kept in plotter units;
// user units (SC) are turned into plotter units as each parameter is read.
// A run of pen-down moves with one pen and one line type is one stroke;
// anything that lifts the pen or changes either closes it.

namespace {

using Hpgl::Instruction;

constexpr double kUnitsPerCm = 400; // plotter units are 0.025 mm
constexpr double kDefaultChord = 5; // degrees
constexpr double kMinChord = 0.5;
constexpr double kMaxChord = 180;
constexpr double kDefaultPatternPercent = 4;
// Character size after IN/DF: relative to P2-P1; SI without parameters.
constexpr double kDefaultRelativeWidth = 0.75, kDefaultRelativeHeight = 1.5; // percent
constexpr double kDefaultWidthCm = 0.187, kDefaultHeightCm = 0.269;
const PlotPoint kDefaultP1{250, 279};
const PlotPoint kDefaultP2{10250, 7479};

double Clamp(double v) {
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kMaxPlotCoordinate, kMaxPlotCoordinate);
}

PlotPoint Clamp(PlotPoint p) {
    return {Clamp(p.x), Clamp(p.y)};
}

PlotPoint Offset(PlotPoint p, double dx, double dy) {
    return Clamp({p.x + dx, p.y + dy});
}

// Where a label line starts relative to its origin, for the label origins
// 1..9 (and 11..19, half a character further in), along and across the
// run, given the line's extent.
struct OriginShift {
    double along = 0;
    double across = 0;
};

OriginShift LabelOriginShift(int origin, double length, double width, double height) {
    const bool inset = origin > 10;
    const int position = inset ? origin - 10 : origin;
    const int column = (position - 1) / 3; // 0 left, 1 centre, 2 right
    const int row = (position - 1) % 3;    // 0 bottom, 1 middle, 2 top
    OriginShift shift;
    shift.along = -length * column / 2.0;
    shift.across = -height * row / 2.0;
    if (inset) {
        shift.along += width / 2 * (1 - column);
        shift.across += height / 2 * (1 - row);
    }
    return shift;
}

class Parser {
public:
    Parser(std::span<const uint8_t> stream, const PlotterQueryVisitor& onQuery)
        : m_begin(stream.data()), m_pos(stream.data()), m_end(stream.data() + stream.size()),
          m_onQuery(onQuery) {}

    Plot Run() {
        while (m_pos != m_end)
            Step();
        CloseStroke();
        return std::move(m_plot);
    }

private:
    // Size and direction of label characters.
    struct Cell {
        double width, height, advance, lineFeed;
        double dirX, dirY;
    };

    void Step();
    void Execute(Instruction instruction);
    void SkipUnknown();
    void Query(PlotterQuery query);
    PlotterState CurrentState() const;

    // Parameters of an instruction with a fixed number of them: reads every
    // number that follows, keeps the first `max`, returns how many came.
    int Params(double* out, int max);

    // Geometry.
    PlotPoint ToPlotter(double x, double y) const;
    double ScaleX() const;
    double ScaleY() const;
    void Move(PlotPoint to, bool draw);
    void MovePairs(bool relative);
    void AddPoint(PlotPoint p);
    void CloseStroke();
    void StoreClosed(std::vector<PlotPoint> points, bool filled);
    void Circle();
    void Arc(bool relative);
    void Rectangle(bool relative, bool filled);
    std::vector<PlotPoint> ArcPoints(PlotPoint center, PlotPoint from, double sweep,
                                     double chord) const;

    // Settings.
    void Initialize();
    void Defaults();
    void InputP1P2();
    void Scale();
    void SelectPen();
    void LineType();

    // Labels.
    Cell CurrentCell() const;
    void Label();
    void EndLabelLine(const Cell& cell);
    void CharacterPlot();
    void SetTerminator();
    void SetSize(bool relative);
    void SetDirection(bool relative);
    void SetLabelOrigin();

    const uint8_t* m_begin;
    const uint8_t* m_pos;
    const uint8_t* m_end;
    const PlotterQueryVisitor& m_onQuery;
    Plot m_plot;

    // The 7470A's status byte without its pen-down bit, and its last error.
    int m_status = PlotterStatusBit::kInitialized | PlotterStatusBit::kReady;
    int m_error = 0;

    PlotPoint m_pen;     // pen position
    PlotPoint m_crPoint; // where a carriage return in a label goes back to
    bool m_penDown = false;
    bool m_relative = false; // PR rather than PA
    int m_penNumber = 1;
    int m_lineType = -1;
    double m_patternPercent = kDefaultPatternPercent;
    bool m_scaled = false;
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1;
    bool m_relativeSize = true;
    double m_sizeW = kDefaultRelativeWidth, m_sizeH = kDefaultRelativeHeight;
    bool m_relativeDirection = false;
    double m_run = 1, m_rise = 0;
    int m_labelOrigin = 1;
    uint8_t m_terminator = Hpgl::kEtx;

    PlotStroke m_stroke;            // the stroke being drawn
    std::size_t m_storedPoints = 0; // every point kept, the open stroke's included

    // The label line being read: its origin, its text and its length in
    // characters (which goes on counting when the text is full).
    PlotPoint m_lineOrigin;
    std::string m_lineText;
    std::size_t m_lineCount = 0;
};

void Parser::Step() {
    const uint8_t a = *m_pos;
    if (!Hpgl::IsLetter(a)) {
        ++m_pos; // separators, and stray bytes between instructions
        return;
    }
    if (m_end - m_pos < 2 || !Hpgl::IsLetter(m_pos[1])) {
        ++m_pos;
        return;
    }
    const auto instruction = Hpgl::AnyCaseInstruction(a, m_pos[1]);
    const auto query = PlotterQueryNamed(static_cast<char>(a), static_cast<char>(m_pos[1]));
    m_pos += 2;
    if (instruction) {
        Execute(*instruction);
    } else if (query) {
        Query(*query);
    } else {
        ++m_plot.unknownInstructions;
        m_error = kPlotterErrorUnknownInstruction;
        m_status |= PlotterStatusBit::kError;
        SkipUnknown();
    }
}

// An output instruction draws nothing: the listener, if any, answers it
// from the state at this point, and reading the answer clears the bits the
// 7470A clears.
void Parser::Query(PlotterQuery query) {
    if (m_onQuery)
        m_onQuery({query, static_cast<std::size_t>(m_pos - m_begin), CurrentState()});
    if (query == PlotterQuery::OP)
        m_status &= ~PlotterStatusBit::kP1P2Changed;
    else if (query == PlotterQuery::OS)
        m_status &= ~PlotterStatusBit::kInitialized;
    else if (query == PlotterQuery::OE) {
        m_status &= ~PlotterStatusBit::kError;
        m_error = 0;
    }
}

PlotterState Parser::CurrentState() const {
    PlotterState state;
    state.p1 = m_plot.p1;
    state.p2 = m_plot.p2;
    state.hardClipMin = m_plot.hardClipMin;
    state.hardClipMax = m_plot.hardClipMax;
    state.pen = m_pen;
    state.commanded = m_pen;
    if (m_scaled && ScaleX() != 0 && ScaleY() != 0)
        state.commanded = {m_xMin + (m_pen.x - m_plot.p1.x) / ScaleX(),
                           m_yMin + (m_pen.y - m_plot.p1.y) / ScaleY()};
    state.penDown = m_penDown;
    state.status = m_status | (m_penDown ? PlotterStatusBit::kPenDown : 0);
    state.error = m_error;
    return state;
}

void Parser::SkipUnknown() {
    while (m_pos != m_end) {
        if (*m_pos == ';') {
            ++m_pos;
            return;
        }
        if (Hpgl::IsLineEnd(*m_pos))
            return;
        if (m_end - m_pos >= 2 && Hpgl::CapitalInstruction(m_pos[0], m_pos[1]))
            return;
        ++m_pos;
    }
}

void Parser::Execute(Instruction instruction) {
    switch (instruction) {
    case Instruction::IN:
        Initialize();
        break;
    case Instruction::DF:
        Defaults();
        break;
    case Instruction::IP:
        InputP1P2();
        break;
    case Instruction::SC:
        Scale();
        break;
    case Instruction::SP:
        SelectPen();
        break;
    case Instruction::PU:
        CloseStroke();
        m_penDown = false;
        MovePairs(m_relative);
        break;
    case Instruction::PD:
        m_penDown = true;
        MovePairs(m_relative);
        break;
    case Instruction::PA:
        m_relative = false;
        MovePairs(false);
        break;
    case Instruction::PR:
        m_relative = true;
        MovePairs(true);
        break;
    case Instruction::LT:
        LineType();
        break;
    case Instruction::CI:
        Circle();
        break;
    case Instruction::AA:
        Arc(false);
        break;
    case Instruction::AR:
        Arc(true);
        break;
    case Instruction::EA:
        Rectangle(false, false);
        break;
    case Instruction::ER:
        Rectangle(true, false);
        break;
    case Instruction::RA:
        Rectangle(false, true);
        break;
    case Instruction::RR:
        Rectangle(true, true);
        break;
    case Instruction::LB:
        Label();
        break;
    case Instruction::DT:
        SetTerminator();
        break;
    case Instruction::SI:
        SetSize(false);
        break;
    case Instruction::SR:
        SetSize(true);
        break;
    case Instruction::DI:
        SetDirection(false);
        break;
    case Instruction::DR:
        SetDirection(true);
        break;
    case Instruction::CP:
        CharacterPlot();
        break;
    case Instruction::LO:
        SetLabelOrigin();
        break;
    case Instruction::PG:
    case Instruction::NR:
        // One page: what is drawn stays, and drawing goes on over it.
        CloseStroke();
        Params(nullptr, 0);
        break;
    }
}

int Parser::Params(double* out, int max) {
    int count = 0;
    double value;
    while (Hpgl::ReadNumber(m_pos, m_end, value)) {
        if (count < max)
            out[count] = value;
        ++count;
    }
    return std::min(count, max);
}

// ----- geometry -------------------------------------------------------------

double Parser::ScaleX() const {
    return m_scaled ? (m_plot.p2.x - m_plot.p1.x) / (m_xMax - m_xMin) : 1;
}

double Parser::ScaleY() const {
    return m_scaled ? (m_plot.p2.y - m_plot.p1.y) / (m_yMax - m_yMin) : 1;
}

PlotPoint Parser::ToPlotter(double x, double y) const {
    if (!m_scaled)
        return Clamp({x, y});
    return Clamp({m_plot.p1.x + (x - m_xMin) * ScaleX(), m_plot.p1.y + (y - m_yMin) * ScaleY()});
}

void Parser::AddPoint(PlotPoint p) {
    if (m_storedPoints >= kMaxPlotPoints)
        return;
    m_stroke.points.push_back(p);
    ++m_storedPoints;
}

void Parser::Move(PlotPoint to, bool draw) {
    if (draw && m_penNumber != 0) {
        if (m_stroke.points.empty()) {
            m_stroke.pen = m_penNumber;
            m_stroke.lineType = m_lineType;
            const double diagonal =
                std::hypot(m_plot.p2.x - m_plot.p1.x, m_plot.p2.y - m_plot.p1.y);
            m_stroke.patternLength = m_lineType < 0 ? 0 : diagonal * m_patternPercent / 100;
            AddPoint(m_pen);
        }
        AddPoint(to);
    }
    m_pen = to;
    m_crPoint = to;
}

// PU, PD, PA, PR: every pair of parameters is a move, drawn when the pen is
// down; a lone last parameter is ignored.
void Parser::MovePairs(bool relative) {
    double x, y;
    while (Hpgl::ReadNumber(m_pos, m_end, x) && Hpgl::ReadNumber(m_pos, m_end, y)) {
        const PlotPoint to = relative ? Offset(m_pen, x * ScaleX(), y * ScaleY()) : ToPlotter(x, y);
        Move(to, m_penDown);
    }
}

void Parser::CloseStroke() {
    if (m_stroke.points.size() >= 2) {
        m_plot.strokes.push_back(std::move(m_stroke));
    } else {
        m_storedPoints -= m_stroke.points.size();
    }
    m_stroke = PlotStroke{};
}

// A figure of its own (circle, rectangle): drawn whatever the pen's state,
// and the pen stays where it was.
void Parser::StoreClosed(std::vector<PlotPoint> points, bool filled) {
    CloseStroke();
    if (m_penNumber == 0 || m_storedPoints + points.size() > kMaxPlotPoints)
        return;
    m_storedPoints += points.size();
    PlotStroke stroke;
    stroke.pen = m_penNumber;
    stroke.lineType = filled ? -1 : m_lineType;
    const double diagonal = std::hypot(m_plot.p2.x - m_plot.p1.x, m_plot.p2.y - m_plot.p1.y);
    stroke.patternLength = stroke.lineType < 0 ? 0 : diagonal * m_patternPercent / 100;
    stroke.filled = filled;
    stroke.points = std::move(points);
    m_plot.strokes.push_back(std::move(stroke));
}

// The points of an arc about center from `from`, sweeping counter-clockwise
// for positive degrees, in equal steps no larger than the chord angle. The
// first point is `from` itself.
std::vector<PlotPoint> Parser::ArcPoints(PlotPoint center, PlotPoint from, double sweep,
                                         double chord) const {
    const double radius = std::hypot(from.x - center.x, from.y - center.y);
    const double start = std::atan2(from.y - center.y, from.x - center.x);
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord - 1e-9)));
    const double step = sweep / steps * std::numbers::pi / 180;
    std::vector<PlotPoint> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    points.push_back(from);
    for (int i = 1; i <= steps; ++i) {
        const double angle = start + step * i;
        points.push_back(
            Clamp({center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)}));
    }
    return points;
}

double ChordAngle(int count, const double* p, int index) {
    if (count <= index)
        return kDefaultChord;
    return std::clamp(std::abs(p[index]), kMinChord, kMaxChord);
}

// CI radius[,chord]: a circle about the pen, the radius in user units along
// x; a negative radius starts the circle on the left.
void Parser::Circle() {
    double p[2];
    const int count = Params(p, 2);
    if (count < 1)
        return;
    const double radius = Clamp(p[0] * std::abs(ScaleX()));
    std::vector<PlotPoint> points =
        ArcPoints(m_pen, Offset(m_pen, radius, 0), 360, ChordAngle(count, p, 1));
    points.back() = points.front(); // closed exactly
    StoreClosed(std::move(points), false);
}

// AA x,y,sweep[,chord] / AR dx,dy,sweep[,chord]: an arc from the pen about
// the centre given, drawn when the pen is down; the pen ends at its end.
void Parser::Arc(bool relative) {
    double p[4];
    const int count = Params(p, 4);
    if (count < 3)
        return;
    const PlotPoint center =
        relative ? Offset(m_pen, p[0] * ScaleX(), p[1] * ScaleY()) : ToPlotter(p[0], p[1]);
    double sweep = std::clamp(p[2], -360.0, 360.0);
    if (ScaleX() * ScaleY() < 0)
        sweep = -sweep; // one axis runs backwards: counter-clockwise in user units
    const std::vector<PlotPoint> points = ArcPoints(center, m_pen, sweep, ChordAngle(count, p, 3));
    for (std::size_t i = 1; i < points.size(); ++i)
        Move(points[i], m_penDown);
}

// EA/RA x,y and ER/RR dx,dy: a rectangle from the pen to the opposite
// corner, outlined or filled.
void Parser::Rectangle(bool relative, bool filled) {
    double p[2];
    if (Params(p, 2) < 2)
        return;
    const PlotPoint a = m_pen;
    const PlotPoint b =
        relative ? Offset(m_pen, p[0] * ScaleX(), p[1] * ScaleY()) : ToPlotter(p[0], p[1]);
    StoreClosed({a, {b.x, a.y}, b, {a.x, b.y}, a}, filled);
}

// ----- settings -------------------------------------------------------------

void Parser::Initialize() {
    Params(nullptr, 0);
    Defaults();
    m_plot.p1 = kDefaultP1;
    m_plot.p2 = kDefaultP2;
    m_penDown = false;
    m_relative = false;
    m_pen = m_crPoint = PlotPoint{};
    m_status = PlotterStatusBit::kInitialized | PlotterStatusBit::kReady;
    m_error = 0;
}

void Parser::Defaults() {
    Params(nullptr, 0);
    CloseStroke();
    m_lineType = -1;
    m_patternPercent = kDefaultPatternPercent;
    m_scaled = false;
    m_relativeSize = true;
    m_sizeW = kDefaultRelativeWidth;
    m_sizeH = kDefaultRelativeHeight;
    m_relativeDirection = false;
    m_run = 1;
    m_rise = 0;
    m_labelOrigin = 1;
    m_terminator = Hpgl::kEtx;
}

// IP: no parameters restore the default P1 and P2; two move P1 and take P2
// along; four set both.
void Parser::InputP1P2() {
    double p[4];
    const int count = Params(p, 4);
    if (count == 0) {
        m_plot.p1 = kDefaultP1;
        m_plot.p2 = kDefaultP2;
    } else if (count >= 2) {
        const PlotPoint p1 = Clamp({p[0], p[1]});
        const PlotPoint p2 = count >= 4
                                 ? Clamp({p[2], p[3]})
                                 : Offset(p1, m_plot.p2.x - m_plot.p1.x, m_plot.p2.y - m_plot.p1.y);
        m_plot.p1 = p1;
        m_plot.p2 = p2;
    }
    m_status |= PlotterStatusBit::kP1P2Changed;
}

// SC xmin,xmax,ymin,ymax maps user units onto P1-P2; no parameters turn
// scaling off. A range too small to divide by is refused.
void Parser::Scale() {
    double p[4];
    const int count = Params(p, 4);
    if (count == 0) {
        m_scaled = false;
        return;
    }
    if (count < 4 || std::abs(p[1] - p[0]) < 1e-6 || std::abs(p[3] - p[2]) < 1e-6)
        return;
    m_scaled = true;
    m_xMin = p[0];
    m_xMax = p[1];
    m_yMin = p[2];
    m_yMax = p[3];
}

// SP n: pens 1..8, larger numbers wrapping round the carousel; 0 (or no
// parameter) puts the pen away and draws nothing.
void Parser::SelectPen() {
    double p[1];
    const int count = Params(p, 1);
    CloseStroke();
    const long n = count == 0 ? 0 : std::lround(p[0]);
    m_penNumber = n <= 0 ? 0 : static_cast<int>((n - 1) % 8 + 1);
}

// LT [type[,length]]: no type is a solid line; the length is a percentage
// of the P1-P2 diagonal, kept until another is given.
void Parser::LineType() {
    double p[2];
    const int count = Params(p, 2);
    CloseStroke();
    if (count == 0) {
        m_lineType = -1;
        return;
    }
    const long type = std::lround(p[0]);
    if (type < 0 || type > 6)
        return;
    m_lineType = static_cast<int>(type);
    if (count >= 2 && p[1] > 0 && p[1] <= 100)
        m_patternPercent = p[1];
}

// ----- labels ---------------------------------------------------------------

Parser::Cell Parser::CurrentCell() const {
    const double spanX = m_plot.p2.x - m_plot.p1.x;
    const double spanY = m_plot.p2.y - m_plot.p1.y;
    Cell cell{};
    // Half the clamp at most, so that the advance and line feed stay within it.
    auto size = [](double v) {
        return std::clamp(Clamp(v), -kMaxPlotCoordinate / 2, kMaxPlotCoordinate / 2);
    };
    cell.width = size(m_relativeSize ? m_sizeW / 100 * spanX : m_sizeW * kUnitsPerCm);
    cell.height = size(m_relativeSize ? m_sizeH / 100 * spanY : m_sizeH * kUnitsPerCm);
    cell.advance = 1.5 * cell.width;
    cell.lineFeed = 2 * cell.height;
    double run = m_relativeDirection ? m_run / 100 * spanX : m_run;
    double rise = m_relativeDirection ? m_rise / 100 * spanY : m_rise;
    const double length = std::hypot(run, rise);
    if (!(length > 1e-12)) {
        run = 1;
        rise = 0;
    } else {
        run /= length;
        rise /= length;
    }
    cell.dirX = run;
    cell.dirY = rise;
    return cell;
}

// LB text up to the terminator: a line of printable characters is one
// label; CR goes back to the carriage-return point, LF moves down a line,
// BS back a cell, each starting a new label as a plotter's pen does.
void Parser::Label() {
    CloseStroke();
    const Cell cell = CurrentCell();
    m_lineText.clear();
    m_lineCount = 0;
    while (m_pos != m_end) {
        const uint8_t b = *m_pos++;
        if (b == m_terminator)
            break;
        if (b == '\r' || b == '\n' || b == '\b') {
            EndLabelLine(cell);
            if (b == '\r') {
                m_pen = m_crPoint;
            } else if (b == '\n') {
                // Down a line, across the run: the carriage-return point goes too.
                const double dx = cell.dirY * cell.lineFeed, dy = -cell.dirX * cell.lineFeed;
                m_pen = Offset(m_pen, dx, dy);
                m_crPoint = Offset(m_crPoint, dx, dy);
            } else {
                m_pen = Offset(m_pen, -cell.dirX * cell.advance, -cell.dirY * cell.advance);
            }
            continue;
        }
        if (b < 0x20 || b >= 0x7F)
            continue;
        if (m_lineCount == 0)
            m_lineOrigin = m_pen;
        if (m_lineText.size() < kMaxLabelLength)
            m_lineText.push_back(static_cast<char>(b));
        ++m_lineCount;
    }
    EndLabelLine(cell);
}

// Stores the line read so far as a label, placed by the label origin, and
// leaves the pen after its last character.
void Parser::EndLabelLine(const Cell& cell) {
    if (m_lineCount == 0)
        return;
    const double length = (static_cast<double>(m_lineCount) - 1) * cell.advance + cell.width;
    const OriginShift shift = LabelOriginShift(m_labelOrigin, length, cell.width, cell.height);
    const PlotPoint start = Offset(m_lineOrigin, shift.along * cell.dirX - shift.across * cell.dirY,
                                   shift.along * cell.dirY + shift.across * cell.dirX);
    if (m_penNumber != 0 && m_plot.labels.size() < kMaxPlotLabels) {
        PlotLabel label;
        label.pen = m_penNumber;
        label.text = std::move(m_lineText);
        label.start = start;
        label.directionX = cell.dirX;
        label.directionY = cell.dirY;
        label.charWidth = cell.width;
        label.charHeight = cell.height;
        label.advance = cell.advance;
        m_plot.labels.push_back(std::move(label));
    }
    const double run = static_cast<double>(m_lineCount) * cell.advance;
    m_pen = Offset(start, run * cell.dirX, run * cell.dirY);
    m_lineText.clear();
    m_lineCount = 0;
}

// CP spaces,lines moves the pen by character cells (lines up the page
// for positive numbers); CP alone is a carriage return and line feed.
void Parser::CharacterPlot() {
    double p[2];
    const int count = Params(p, 2);
    CloseStroke();
    const Cell cell = CurrentCell();
    if (count == 0) {
        m_pen = m_crPoint =
            Offset(m_crPoint, cell.dirY * cell.lineFeed, -cell.dirX * cell.lineFeed);
        return;
    }
    const double along = p[0] * cell.advance;
    const double across = (count >= 2 ? p[1] : 0) * cell.lineFeed;
    m_pen = Offset(m_pen, along * cell.dirX - across * cell.dirY,
                   along * cell.dirY + across * cell.dirX);
}

// DT t: the byte after DT ends labels from now on; DT; restores ETX.
void Parser::SetTerminator() {
    if (m_pos == m_end)
        return;
    const uint8_t b = *m_pos++;
    m_terminator = b == ';' || b == 0 || b == '\n' || b == 0x1B ? Hpgl::kEtx : b;
}

// SI width,height in cm; SR in percent of P2-P1. No parameters restore
// each one's default.
void Parser::SetSize(bool relative) {
    double p[2];
    const int count = Params(p, 2);
    if (count == 1)
        return;
    m_relativeSize = relative;
    if (count == 0) {
        m_sizeW = relative ? kDefaultRelativeWidth : kDefaultWidthCm;
        m_sizeH = relative ? kDefaultRelativeHeight : kDefaultHeightCm;
        return;
    }
    m_sizeW = p[0];
    m_sizeH = p[1];
}

// DI run,rise: the direction of labels; DR the same in percent of P2-P1.
void Parser::SetDirection(bool relative) {
    double p[2];
    const int count = Params(p, 2);
    if (count == 1 || (count == 2 && p[0] == 0 && p[1] == 0))
        return;
    m_relativeDirection = relative;
    m_run = count == 0 ? 1 : p[0];
    m_rise = count == 0 ? 0 : p[1];
}

// LO n: where a label stands against the pen, 1..9 and 11..19.
void Parser::SetLabelOrigin() {
    double p[1];
    const int count = Params(p, 1);
    const long origin = count == 0 ? 1 : std::lround(p[0]);
    if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19))
        m_labelOrigin = static_cast<int>(origin);
}

} // namespace

Plot ParseHpgl(std::span<const uint8_t> stream, const PlotterQueryVisitor& onQuery) {
    return Parser(stream, onQuery).Run();
}
