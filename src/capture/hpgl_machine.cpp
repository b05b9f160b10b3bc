#include "capture/hpgl_machine.h"

#include <algorithm>
#include <cmath>

// The plotter's state machine. The pen position is kept in plotter units
// of the current coordinate system (turned by RO); what is drawn is stored
// in the paper's. User units (SC) become plotter units as each parameter
// is read. A run of pen-down moves with one pen and one line style is one
// stroke; anything that lifts the pen or changes the style closes it.

namespace Hpgl {

namespace {

constexpr double kUnitsPerMm = 40; // plotter units are 0.025 mm
constexpr double kDefaultPatternPercent = 4;
constexpr double kDefaultFillPenWidth = 0.3 * kUnitsPerMm;

std::optional<PlotterQuery> QueryOf(Instruction instruction) {
    switch (instruction) {
    case Instruction::OA:
        return PlotterQuery::OA;
    case Instruction::OC:
        return PlotterQuery::OC;
    case Instruction::OD:
        return PlotterQuery::OD;
    case Instruction::OE:
        return PlotterQuery::OE;
    case Instruction::OF:
        return PlotterQuery::OF;
    case Instruction::OH:
        return PlotterQuery::OH;
    case Instruction::OI:
        return PlotterQuery::OI;
    case Instruction::OO:
        return PlotterQuery::OO;
    case Instruction::OP:
        return PlotterQuery::OP;
    case Instruction::OS:
        return PlotterQuery::OS;
    case Instruction::OW:
        return PlotterQuery::OW;
    default:
        return std::nullopt;
    }
}

} // namespace

Machine::Machine(PlotterQueryVisitor onQuery, PlotPageVisitor onPage)
    : m_onQuery(std::move(onQuery)), m_onPage(std::move(onPage)) {
    m_cell = CurrentCell();
}

void Machine::Finish() {
    m_lexer.Finish();
    CloseStroke();
}

Plot Machine::TakeDrawing() {
    CloseStroke();
    Plot taken = std::move(m_plot);
    m_plot = Plot{};
    m_plot.p1 = taken.p1;
    m_plot.p2 = taken.p2;
    m_plot.hardClipMin = taken.hardClipMin;
    m_plot.hardClipMax = taken.hardClipMax;
    m_plot.windows = taken.windows;
    m_plot.userLineTypes = taken.userLineTypes;
    m_plot.patterns = taken.patterns;
    m_plot.penColours = taken.penColours;
    m_plot.penColourDefined = taken.penColourDefined;
    m_storedPoints = 0;
    return taken;
}

void Machine::ClearDrawing() {
    const bool open = m_strokeOpen && !m_plot.strokes.empty();
    PlotStroke line = open ? std::move(m_plot.strokes.back()) : PlotStroke{};
    TakeDrawing();
    if (open) {
        // The line goes on from where the pen is.
        const PlotPoint last = line.points.back();
        line.points.assign(1, last);
        m_plot.strokes.push_back(std::move(line));
        m_storedPoints = 1;
        m_strokeOpen = true;
    }
    m_drawnSincePage = false;
}

// ----- the lexer's events ---------------------------------------------------

void Machine::Begin(Instruction instruction, std::size_t offset) {
    m_instruction = instruction;
    m_count = 0;
    m_haveX = false;
    m_longParams.clear();
    if (const auto query = QueryOf(instruction)) {
        Query(*query, offset + 2);
        return;
    }
    switch (instruction) {
    case Instruction::IN:
        NotePageStart(offset);
        break;
    case Instruction::PU:
        CloseStroke();
        m_penDown = false;
        break;
    case Instruction::PD:
        m_penDown = true;
        break;
    case Instruction::PA:
        m_relative = false;
        break;
    case Instruction::PR:
        m_relative = true;
        break;
    case Instruction::LB:
        StartLabel();
        break;
    case Instruction::BL:
        m_bufferedLabel.clear();
        break;
    case Instruction::SM:
        m_symbol = 0;
        break;
    case Instruction::UC:
        CloseStroke();
        m_cell = CurrentCell();
        m_ucOrigin = m_pen;
        m_ucX = m_ucY = 0;
        m_ucDown = m_ucHaveX = false;
        break;
    case Instruction::BZ:
    case Instruction::BR:
        m_curveCount = 0;
        break;
    case Instruction::PE:
        m_encoded = Encoded{};
        break;
    default:
        break;
    }
}

void Machine::Number(double value) {
    switch (m_instruction) {
    case Instruction::PU:
    case Instruction::PD:
    case Instruction::PA:
    case Instruction::PR:
        if (!m_haveX) {
            m_x = value;
            m_haveX = true;
        } else {
            m_haveX = false;
            MovePair(m_x, value);
        }
        return;
    case Instruction::UC:
        UserCharNumber(value);
        return;
    case Instruction::BZ:
    case Instruction::BR:
        BezierNumber(value);
        return;
    case Instruction::RF:
    case Instruction::UL:
        if (m_longParams.size() < static_cast<std::size_t>(kMaxPatternSide * kMaxPatternSide + 3))
            m_longParams.push_back(value);
        return;
    default:
        if (m_count < kKeptParams)
            m_params[static_cast<std::size_t>(m_count)] = value;
        m_count = std::min(m_count + 1, kKeptParams);
        return;
    }
}

void Machine::Char(uint8_t byte) {
    switch (m_instruction) {
    case Instruction::LB:
        LabelChar(byte);
        return;
    case Instruction::BL:
        if (m_bufferedLabel.size() < kMaxLabelLength * 4)
            m_bufferedLabel.push_back(static_cast<char>(byte));
        return;
    case Instruction::SM:
        m_symbol = byte;
        return;
    case Instruction::PE:
        EncodedByte(byte);
        return;
    default:
        return;
    }
}

void Machine::End(bool complete) {
    if (m_instruction == Instruction::kCount)
        return;
    // Where the instruction ends: past its ';', or where what ends it begins.
    m_endOffset = m_lexer.Offset() + (complete ? 1 : 0);
    Execute();
    m_instruction = Instruction::kCount;
}

void Machine::Unknown(std::size_t) {
    m_instruction = Instruction::kCount;
    ++m_plot.unknownInstructions;
    m_error = kPlotterErrorUnknownInstruction;
    m_status |= PlotterStatusBit::kError;
}

// What the instruction does once its parameters are all read.
void Machine::Execute() {
    switch (m_instruction) {
    case Instruction::IN:
        Initialize();
        break;
    case Instruction::DF:
        Defaults();
        break;
    case Instruction::IP:
        InputP1P2(false);
        break;
    case Instruction::IR:
        InputP1P2(true);
        break;
    case Instruction::SC:
        Scale();
        break;
    case Instruction::SP:
        SelectPen(m_count == 0 ? 0 : std::lround(std::clamp(m_params[0], -1e6, 1e6)));
        break;
    case Instruction::LT:
        LineType();
        break;
    case Instruction::UL:
        UserLineType();
        break;
    case Instruction::PW:
        PenWidth();
        break;
    case Instruction::WU:
        m_widthRelative = Param(0, 0) >= 0.5;
        break;
    case Instruction::LA:
        LineAttributes();
        break;
    case Instruction::IW:
        InputWindow();
        break;
    case Instruction::RO:
        Rotate();
        break;
    case Instruction::PS:
        PlotSize();
        break;
    case Instruction::NP:
        m_penCount = m_count == 0 ? 8 : static_cast<int>(std::clamp(m_params[0], 2.0, 256.0));
        break;
    case Instruction::PC:
        PenColour();
        break;
    case Instruction::CR:
        ColourRange();
        break;
    case Instruction::FT:
        FillType();
        break;
    case Instruction::PT:
        m_fillPenWidth =
            m_count == 0 ? kDefaultFillPenWidth : std::clamp(m_params[0], 0.1, 5.0) * kUnitsPerMm;
        break;
    case Instruction::RF: {
        // RF index,width,height,pen...: a pattern for FT 11; RF; clears them all.
        CloseStroke();
        const std::vector<double>& p = m_longParams;
        if (p.empty()) {
            m_rfIds.fill(0);
            break;
        }
        const long index = std::lround(p[0]);
        if (index < 1 || index > 8)
            break;
        const std::size_t slot = static_cast<std::size_t>(index);
        m_rfIds[slot] = 0;
        if (p.size() < 3 || m_plot.patterns.size() >= kMaxPlotPatterns)
            break;
        PlotPattern pattern;
        pattern.width = static_cast<int>(std::clamp(std::lround(p[1]), 1L, long(kMaxPatternSide)));
        pattern.height = static_cast<int>(std::clamp(std::lround(p[2]), 1L, long(kMaxPatternSide)));
        pattern.pens.assign(static_cast<std::size_t>(pattern.width * pattern.height), 0);
        for (std::size_t i = 3; i < p.size() && i - 3 < pattern.pens.size(); ++i)
            pattern.pens[i - 3] = static_cast<uint8_t>(std::clamp(std::lround(p[i]), 0L, 255L));
        m_plot.patterns.push_back(std::move(pattern));
        m_rfIds[slot] = static_cast<int>(m_plot.patterns.size());
        break;
    }
    case Instruction::PM:
        PolygonMode();
        break;
    case Instruction::FP:
        FillPolygon();
        break;
    case Instruction::EP:
        EdgePolygon();
        break;
    case Instruction::CI:
        Circle();
        break;
    case Instruction::AA:
        Arc(Placing::Absolute);
        break;
    case Instruction::AR:
        Arc(Placing::Relative);
        break;
    case Instruction::AT:
        ThreePointArc(Placing::Absolute);
        break;
    case Instruction::RT:
        ThreePointArc(Placing::Relative);
        break;
    case Instruction::EA:
        Rectangle(Placing::Absolute, Figure::Edged);
        break;
    case Instruction::ER:
        Rectangle(Placing::Relative, Figure::Edged);
        break;
    case Instruction::RA:
        Rectangle(Placing::Absolute, Figure::Filled);
        break;
    case Instruction::RR:
        Rectangle(Placing::Relative, Figure::Filled);
        break;
    case Instruction::EW:
        Wedge(Figure::Edged);
        break;
    case Instruction::WG:
        Wedge(Figure::Filled);
        break;
    case Instruction::XT:
        Tick(true);
        break;
    case Instruction::YT:
        Tick(false);
        break;
    case Instruction::TL:
        TickLength();
        break;
    case Instruction::LB:
        EndLabelLine();
        break;
    case Instruction::PB:
        PrintBufferedLabel();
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
    case Instruction::SL:
        SetSlant();
        break;
    case Instruction::ES:
        ExtraSpace();
        break;
    case Instruction::CP:
        CharacterPlot();
        break;
    case Instruction::LO:
        SetLabelOrigin();
        break;
    case Instruction::CS:
        DesignateSet(false);
        break;
    case Instruction::CA:
        DesignateSet(true);
        break;
    case Instruction::SS:
        m_alternate = false;
        break;
    case Instruction::SA:
        m_alternate = true;
        break;
    case Instruction::UC:
        EndUserChar();
        break;
    case Instruction::PE:
        // PE alone sets the carriage-return point.
        m_crPoint = m_pen;
        break;
    case Instruction::PG:
    case Instruction::AF:
    case Instruction::AH:
    case Instruction::FR:
        PageEnd();
        break;
    case Instruction::NR:
        CloseStroke();
        break;
    default:
        // The moves were made as their pairs came; a lone last number
        // is ignored. The rest draw nothing.
        break;
    }
}

// ----- the plotter's answers ------------------------------------------------

// An output instruction draws nothing: the listener, if any, answers it
// from the state at this point, and reading the answer clears the bits the
// 7470A clears.
void Machine::Query(PlotterQuery query, std::size_t end) {
    if (m_onQuery)
        m_onQuery({query, end, CurrentState()});
    if (query == PlotterQuery::OP)
        m_status &= ~PlotterStatusBit::kP1P2Changed;
    else if (query == PlotterQuery::OS)
        m_status &= ~PlotterStatusBit::kInitialized;
    else if (query == PlotterQuery::OE) {
        m_status &= ~PlotterStatusBit::kError;
        m_error = 0;
    }
}

PlotterState Machine::CurrentState() const {
    PlotterState state;
    state.p1 = m_plot.p1;
    state.p2 = m_plot.p2;
    const PlotRect clip = CurrentHardClip();
    state.hardClipMin = clip.min;
    state.hardClipMax = clip.max;
    state.window = clip;
    if (m_window >= 0) {
        const PlotRect& paper = m_plot.windows[static_cast<std::size_t>(m_window)];
        PlotRect current;
        current.Add(FromPaper(paper.min));
        current.Add(FromPaper(paper.max));
        state.window = current;
    }
    state.pen = m_pen;
    state.commanded = m_pen;
    if (m_scaleType >= 0 && m_scaling.scaleX != 0 && m_scaling.scaleY != 0)
        state.commanded = {m_scaling.userMinX + (m_pen.x - m_scaling.originX) / m_scaling.scaleX,
                           m_scaling.userMinY + (m_pen.y - m_scaling.originY) / m_scaling.scaleY};
    state.penDown = m_penDown;
    state.status = m_status | (m_penDown ? PlotterStatusBit::kPenDown : 0);
    state.error = m_error;
    return state;
}

// ----- pages ----------------------------------------------------------------

void Machine::PageEnd() {
    CloseStroke();
    if (m_drawnSincePage && m_onPage)
        m_onPage(m_endOffset);
    m_drawnSincePage = false;
}

void Machine::NotePageStart(std::size_t offset) {
    if (m_drawnSincePage && m_onPage)
        m_onPage(offset);
    m_drawnSincePage = false;
}

// ----- settings -------------------------------------------------------------

void Machine::Initialize() {
    Defaults();
    m_rotation = 0;
    const PlotRect clip = CurrentHardClip();
    m_plot.p1 = m_plotSizeSet ? clip.min : kDefaultP1;
    m_plot.p2 = m_plotSizeSet ? clip.max : kDefaultP2;
    UpdateScaling();
    m_penDown = false;
    m_relative = false;
    m_pen = m_crPoint = PlotPoint{};
    m_status = PlotterStatusBit::kInitialized | PlotterStatusBit::kReady;
    m_error = 0;
    m_penWidths.fill(0);
    m_widthRelative = false;
    m_cap = PlotCap::Round;
    m_join = PlotJoin::Round;
    m_rfIds.fill(0);
    m_polygonMode = false;
    m_polygon = Polygon{};
}

void Machine::Defaults() {
    CloseStroke();
    m_lineType = -1;
    m_patternPercent = kDefaultPatternPercent;
    m_patternAbsolute = 0;
    m_userTypeIds.fill(0);
    m_scaleType = -1;
    UpdateScaling();
    m_window = -1;
    m_fillKind = PlotFillKind::Solid;
    m_fillSpacing = 0;
    m_fillAngle = 0;
    m_fillShade = 100;
    m_fillPattern = -1;
    m_fillPenWidth = kDefaultFillPenWidth;
    m_tickUp = m_tickDown = 0.5;
    m_symbol = 0;
    m_relativeSize = true;
    m_sizeW = 0.75;
    m_sizeH = 1.5;
    m_relativeDirection = false;
    m_run = 1;
    m_rise = 0;
    m_slant = 0;
    m_extraSpaces = m_extraLines = 0;
    m_labelOrigin = 1;
    m_standardSet = m_alternateSet = 0;
    m_alternate = false;
}

// IP: no parameters restore the default P1 and P2; two move P1 and take P2
// along; four set both. IR gives them in percent of the hard-clip limits.
void Machine::InputP1P2(bool relative) {
    const PlotRect clip = CurrentHardClip();
    auto point = [&](double x, double y) {
        if (!relative)
            return ClampPoint({x, y});
        return ClampPoint(
            {clip.min.x + clip.Width() * x / 100, clip.min.y + clip.Height() * y / 100});
    };
    if (m_count == 0) {
        m_plot.p1 = m_plotSizeSet || relative ? clip.min : kDefaultP1;
        m_plot.p2 = m_plotSizeSet || relative ? clip.max : kDefaultP2;
    } else if (m_count >= 2) {
        const PlotPoint p1 = point(m_params[0], m_params[1]);
        const PlotPoint p2 =
            m_count >= 4 ? point(m_params[2], m_params[3])
                         : Shifted(p1, m_plot.p2.x - m_plot.p1.x, m_plot.p2.y - m_plot.p1.y);
        m_plot.p1 = p1;
        m_plot.p2 = p2;
    } else {
        return;
    }
    m_status |= PlotterStatusBit::kP1P2Changed;
    UpdateScaling();
}

// SC xmin,xmax,ymin,ymax[,type[,left,bottom]] maps user units onto P1-P2:
// type 0 stretches each axis, 1 keeps the units square (placed by left and
// bottom, in percent), 2 gives the plotter units per user unit (SC
// xmin,xfactor,ymin,yfactor,2). No parameters turn scaling off; a range
// too small to divide by is refused.
void Machine::Scale() {
    if (m_count == 0) {
        m_scaleType = -1;
        UpdateScaling();
        return;
    }
    if (m_count < 4)
        return;
    const int type = m_count >= 5 ? static_cast<int>(std::lround(m_params[4])) : 0;
    if (type < 0 || type > 2)
        return;
    if (type == 2 ? (std::abs(m_params[1]) < 1e-9 || std::abs(m_params[3]) < 1e-9)
                  : (std::abs(m_params[1] - m_params[0]) < 1e-6 ||
                     std::abs(m_params[3] - m_params[2]) < 1e-6))
        return;
    m_scaleType = type;
    for (std::size_t i = 0; i < 4; ++i)
        m_scaleParams[i] = m_params[i];
    m_scaleParams[4] = Param(5, 50);
    m_scaleParams[5] = Param(6, 50);
    UpdateScaling();
}

void Machine::UpdateScaling() {
    Scaling s;
    const PlotPoint p1 = m_plot.p1, p2 = m_plot.p2;
    const std::array<double, 6>& p = m_scaleParams;
    if (m_scaleType == 0 || m_scaleType == 1) {
        s.userMinX = p[0];
        s.userMinY = p[2];
        s.scaleX = (p2.x - p1.x) / (p[1] - p[0]);
        s.scaleY = (p2.y - p1.y) / (p[3] - p[2]);
        s.originX = p1.x;
        s.originY = p1.y;
        if (m_scaleType == 1) {
            const double scale = std::min(std::abs(s.scaleX), std::abs(s.scaleY));
            const double spareX =
                (p2.x - p1.x) - scale * std::copysign(1.0, s.scaleX) * (p[1] - p[0]);
            const double spareY =
                (p2.y - p1.y) - scale * std::copysign(1.0, s.scaleY) * (p[3] - p[2]);
            s.originX += spareX * std::clamp(p[4], 0.0, 100.0) / 100;
            s.originY += spareY * std::clamp(p[5], 0.0, 100.0) / 100;
            s.scaleX = std::copysign(scale, s.scaleX);
            s.scaleY = std::copysign(scale, s.scaleY);
        }
    } else if (m_scaleType == 2) {
        s.userMinX = p[0];
        s.userMinY = p[2];
        s.scaleX = p[1];
        s.scaleY = p[3];
        s.originX = p1.x;
        s.originY = p1.y;
    }
    if (!std::isfinite(s.scaleX) || !std::isfinite(s.scaleY) || !std::isfinite(s.originX) ||
        !std::isfinite(s.originY))
        s = Scaling{};
    m_scaling = s;
}

// SP n: pens 1..8 (or as many as NP gives), larger numbers wrapping round
// the carousel; 0 (or no parameter) puts the pen away and draws nothing.
void Machine::SelectPen(long n) {
    CloseStroke();
    if (n <= 0) {
        m_penNumber = 0;
        return;
    }
    const long pens = m_penCount > 8 ? m_penCount - 1 : 8;
    m_penNumber = static_cast<int>((n - 1) % pens + 1);
}

// LT [type[,length[,mode]]]: no type is a solid line; the length is a
// percentage of the P1-P2 diagonal (mode 1: millimetres), kept until
// another is given. Negative types (adaptive in HP-GL/2) draw as their
// positive ones.
void Machine::LineType() {
    CloseStroke();
    if (m_count == 0) {
        m_lineType = -1;
        return;
    }
    const long type = std::labs(std::lround(std::clamp(m_params[0], -1e6, 1e6)));
    if (type > 8)
        return;
    m_lineType = static_cast<int>(type);
    const bool millimetres = m_count >= 3 && std::lround(m_params[2]) == 1;
    if (m_count >= 2 && m_params[1] > 0) {
        if (millimetres) {
            m_patternAbsolute = std::min(m_params[1] * kUnitsPerMm, kMaxPlotCoordinate);
        } else if (m_params[1] <= 100) {
            m_patternPercent = m_params[1];
            m_patternAbsolute = 0;
        }
    }
}

// UL index,gap...: line type index (1..8) takes the pattern given, in
// percent of its length, drawn first; UL index alone brings back the
// plotter's own, UL alone all of them.
void Machine::UserLineType() {
    CloseStroke();
    const std::vector<double>& p = m_longParams;
    if (p.empty()) {
        m_userTypeIds.fill(0);
        return;
    }
    const long index = std::labs(std::lround(std::clamp(p[0], -100.0, 100.0)));
    if (index < 1 || index > 8)
        return;
    const std::size_t slot = static_cast<std::size_t>(index);
    double total = 0;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < p.size() && gaps.size() < 20; ++i) {
        const double gap = std::max(0.0, std::min(p[i], 100.0));
        gaps.push_back(gap);
        total += gap;
    }
    if (gaps.empty() || total <= 0) {
        m_userTypeIds[slot] = 0;
        return;
    }
    for (double& gap : gaps)
        gap /= total;
    if (gaps.size() % 2)
        gaps.push_back(0);
    auto& types = m_plot.userLineTypes;
    if (types.empty() || types.back() != gaps) {
        if (types.size() >= 1000)
            return;
        types.push_back(std::move(gaps));
    }
    m_userTypeIds[slot] = static_cast<int>(types.size());
}

// PW width[,pen]: millimetres (WU 0) or percent of the P1-P2 diagonal
// (WU 1), for one pen or all; PW alone brings back the plotter's pens.
void Machine::PenWidth() {
    CloseStroke();
    if (m_count == 0) {
        m_penWidths.fill(0);
        return;
    }
    const double width =
        std::clamp(m_widthRelative ? m_params[0] / 100 * Diagonal() : m_params[0] * kUnitsPerMm,
                   0.0, kMaxPlotCoordinate / 100);
    if (m_count >= 2) {
        const long pen = std::lround(m_params[1]);
        if (pen >= 0 && pen < kMaxPlotPens)
            m_penWidths[static_cast<std::size_t>(pen)] = width;
    } else {
        m_penWidths.fill(width);
    }
}

// LA kind,value...: 1 the line ends (1 butt, 2 square, 3 triangular,
// 4 round), 2 the joins (1 and 2 mitred, 3 triangular, 4 round, 5 bevelled,
// 6 none); 3, the mitre limit, is passed over. LA alone brings back the
// pen's round ends and joins.
void Machine::LineAttributes() {
    CloseStroke();
    if (m_count == 0) {
        m_cap = PlotCap::Round;
        m_join = PlotJoin::Round;
        return;
    }
    for (int i = 0; i + 1 < m_count; i += 2) {
        const long kind = std::lround(m_params[static_cast<std::size_t>(i)]);
        const long value = std::lround(m_params[static_cast<std::size_t>(i + 1)]);
        if (kind == 1) {
            static constexpr PlotCap caps[] = {PlotCap::Butt, PlotCap::Square, PlotCap::Triangle,
                                               PlotCap::Round};
            if (value >= 1 && value <= 4)
                m_cap = caps[value - 1];
        } else if (kind == 2) {
            static constexpr PlotJoin joins[] = {PlotJoin::Miter, PlotJoin::Miter, PlotJoin::Bevel,
                                                 PlotJoin::Round, PlotJoin::Bevel, PlotJoin::None};
            if (value >= 1 && value <= 6)
                m_join = joins[value - 1];
        }
    }
}

// IW x1,y1,x2,y2: nothing is drawn outside the window from now on, in
// plotter units (either corner first); IW alone ends it.
void Machine::InputWindow() {
    CloseStroke();
    if (m_count == 0) {
        m_window = -1;
        return;
    }
    if (m_count < 4)
        return;
    PlotRect window;
    window.Add(Paper(ClampPoint({m_params[0], m_params[1]})));
    window.Add(Paper(ClampPoint({m_params[2], m_params[3]})));
    std::vector<PlotRect>& windows = m_plot.windows;
    if (!windows.empty() && windows.back() == window) {
        m_window = static_cast<int>(windows.size()) - 1;
        return;
    }
    if (windows.size() >= kMaxPlotWindows)
        return;
    windows.push_back(window);
    m_window = static_cast<int>(windows.size()) - 1;
}

// RO angle: the coordinate system turns counter-clockwise by 90, 180 or
// 270 degrees and shifts so that the paper stays in positive coordinates.
// The pen stays where it is on the paper; P1 and P2 keep their numbers.
void Machine::Rotate() {
    const long angle = m_count == 0 ? 0 : std::lround(m_params[0]);
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return;
    CloseStroke();
    const PlotPoint pen = Paper(m_pen);
    const PlotPoint cr = Paper(m_crPoint);
    m_rotation = static_cast<int>(angle);
    m_pen = FromPaper(pen);
    m_crPoint = FromPaper(cr);
    m_cell = CurrentCell();
}

// PS length[,width]: the paper's size in plotter units, x along the
// length; P1 and P2 go to its corners.
void Machine::PlotSize() {
    if (m_count == 0)
        return;
    CloseStroke();
    const double length = std::clamp(m_params[0], 1.0, kMaxPlotCoordinate);
    const double width =
        std::clamp(Param(1, length * kHardClipMax.y / kHardClipMax.x), 1.0, kMaxPlotCoordinate);
    m_plot.hardClipMin = {0, 0};
    m_plot.hardClipMax = {length, width};
    m_plotSizeSet = true;
    const PlotRect clip = CurrentHardClip();
    m_plot.p1 = clip.min;
    m_plot.p2 = clip.max;
    m_window = -1;
    UpdateScaling();
}

// PC pen,r,g,b: the pen's colour, in the range CR gives; PC pen or PC
// alone brings back the default colours.
void Machine::PenColour() {
    CloseStroke();
    Plot& plot = m_plot;
    if (m_count == 0) {
        plot.penColourDefined.assign(plot.penColourDefined.size(), false);
        return;
    }
    const long pen = std::lround(m_params[0]);
    if (pen < 0 || pen >= kMaxPlotPens)
        return;
    const std::size_t index = static_cast<std::size_t>(pen);
    if (plot.penColours.size() <= index) {
        plot.penColours.resize(index + 1);
        plot.penColourDefined.resize(index + 1, false);
    }
    if (m_count < 4) {
        plot.penColourDefined[index] = false;
        return;
    }
    auto channel = [&](int i) {
        const double black = m_colourRange[static_cast<std::size_t>(2 * i)];
        const double white = m_colourRange[static_cast<std::size_t>(2 * i + 1)];
        const double span = white - black;
        const double v =
            std::abs(span) < 1e-9 ? 0 : (m_params[static_cast<std::size_t>(i + 1)] - black) / span;
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    plot.penColours[index] = {channel(0), channel(1), channel(2)};
    plot.penColourDefined[index] = true;
}

// CR black-red,white-red,black-green,...: the range of PC's numbers.
void Machine::ColourRange() {
    if (m_count < 6) {
        m_colourRange = {0, 255, 0, 255, 0, 255};
        return;
    }
    for (std::size_t i = 0; i < 6; ++i)
        m_colourRange[i] = m_params[i];
}

// FT type[,spacing[,angle]]: 1 and 2 solid, 3 hatched, 4 cross-hatched
// (spacing in user units along x, angle in degrees), 10 shaded (percent),
// 11 the RF pattern given, 21 the printer's cross-hatch patterns 1..6.
void Machine::FillType() {
    CloseStroke();
    const long type = m_count == 0 ? 1 : std::lround(std::clamp(m_params[0], -100.0, 100.0));
    switch (type) {
    case 1:
    case 2:
    case 22:
        m_fillKind = PlotFillKind::Solid;
        break;
    case 3:
    case 4:
        m_fillKind = type == 3 ? PlotFillKind::Hatch : PlotFillKind::CrossHatch;
        if (m_count >= 2)
            m_fillSpacing = std::min(std::abs(m_params[1] * m_scaling.scaleX), kMaxPlotCoordinate);
        if (m_count >= 3)
            m_fillAngle = std::fmod(m_params[2], 360.0);
        break;
    case 10:
        m_fillKind = PlotFillKind::Shade;
        m_fillShade = std::clamp(Param(1, 100), 0.0, 100.0);
        break;
    case 11: {
        const long index = std::lround(Param(1, 0));
        const int id = index >= 1 && index <= 8 ? m_rfIds[static_cast<std::size_t>(index)] : 0;
        m_fillKind = id > 0 ? PlotFillKind::Pattern : PlotFillKind::Solid;
        m_fillPattern = id - 1;
        break;
    }
    case 21: {
        // The printer's patterns: horizontal, vertical, two diagonals, and
        // two crossings, 1.35 mm apart.
        static constexpr double angles[] = {0, 90, 45, 135, 0, 45};
        const long n = std::clamp(std::lround(Param(1, 1)), 1L, 6L);
        m_fillKind = n >= 5 ? PlotFillKind::CrossHatch : PlotFillKind::Hatch;
        m_fillAngle = angles[n - 1];
        m_fillSpacing = 54;
        break;
    }
    default:
        break;
    }
}

// ----- coordinates ----------------------------------------------------------

PlotPoint Machine::ToPlotter(double x, double y) const {
    if (m_scaleType < 0)
        return ClampPoint({x, y});
    const Scaling& s = m_scaling;
    return ClampPoint(
        {s.originX + (x - s.userMinX) * s.scaleX, s.originY + (y - s.userMinY) * s.scaleY});
}

PlotPoint Machine::Relative(double dx, double dy) const {
    return Shifted(m_pen, dx * m_scaling.scaleX, dy * m_scaling.scaleY);
}

PlotPoint Machine::Placed(Placing placing, double x, double y) const {
    return placing == Placing::Relative ? Relative(x, y) : ToPlotter(x, y);
}

// The paper's limits in the current coordinates: turned a quarter, the
// axes swap.
PlotRect Machine::CurrentHardClip() const {
    const PlotRect paper = m_plot.Paper();
    if (m_rotation == 90 || m_rotation == 270)
        return {{paper.min.y, paper.min.x}, {paper.max.y, paper.max.x}};
    return paper;
}

PlotPoint Machine::Paper(PlotPoint p) const {
    const PlotPoint lo = m_plot.hardClipMin, hi = m_plot.hardClipMax;
    switch (m_rotation) {
    case 90:
        return ClampPoint({hi.x - (p.y - lo.y), lo.y + (p.x - lo.x)});
    case 180:
        return ClampPoint({hi.x - (p.x - lo.x), hi.y - (p.y - lo.y)});
    case 270:
        return ClampPoint({lo.x + (p.y - lo.y), hi.y - (p.x - lo.x)});
    default:
        return p;
    }
}

PlotPoint Machine::FromPaper(PlotPoint p) const {
    const PlotPoint lo = m_plot.hardClipMin, hi = m_plot.hardClipMax;
    switch (m_rotation) {
    case 90:
        return ClampPoint({lo.x + (p.y - lo.y), lo.y + (hi.x - p.x)});
    case 180:
        return ClampPoint({lo.x + (hi.x - p.x), lo.y + (hi.y - p.y)});
    case 270:
        return ClampPoint({lo.x + (hi.y - p.y), lo.y + (p.x - lo.x)});
    default:
        return p;
    }
}

// A direction in the current coordinates, on the paper.
PlotPoint Machine::PaperDirection(double dx, double dy) const {
    switch (m_rotation) {
    case 90:
        return {-dy, dx};
    case 180:
        return {-dx, -dy};
    case 270:
        return {dy, -dx};
    default:
        return {dx, dy};
    }
}

double Machine::Diagonal() const {
    return std::hypot(m_plot.p2.x - m_plot.p1.x, m_plot.p2.y - m_plot.p1.y);
}

// ----- strokes --------------------------------------------------------------

double Machine::PatternLength() const {
    return m_patternAbsolute > 0 ? m_patternAbsolute : Diagonal() * m_patternPercent / 100;
}

PlotStroke Machine::NewStroke(bool filled) const {
    PlotStroke stroke;
    stroke.pen = m_penNumber;
    int type = filled ? -1 : m_lineType;
    if (type >= 1 && m_userTypeIds[static_cast<std::size_t>(type)] > 0)
        type = kUserLineType + m_userTypeIds[static_cast<std::size_t>(type)] - 1;
    stroke.lineType = type;
    stroke.patternLength = type < 0 ? 0 : PatternLength();
    stroke.width = m_penWidths[static_cast<std::size_t>(std::min(m_penNumber, kMaxPlotPens - 1))];
    stroke.cap = m_cap;
    stroke.join = m_join;
    stroke.window = m_window;
    stroke.filled = filled;
    return stroke;
}

void Machine::AddPoint(PlotPoint paper) {
    if (m_storedPoints >= kMaxPlotPoints)
        return;
    m_plot.strokes.back().points.push_back(paper);
    ++m_storedPoints;
}

void Machine::Move(PlotPoint to, bool draw) {
    if (m_polygonMode) {
        PolygonMove(to, draw);
        m_pen = m_crPoint = to;
        return;
    }
    if (draw && m_penNumber != 0 && m_storedPoints < kMaxPlotPoints) {
        if (!m_strokeOpen) {
            m_plot.strokes.push_back(NewStroke(false));
            m_strokeOpen = true;
            AddPoint(Paper(m_pen));
        }
        AddPoint(Paper(to));
        Drawn();
    }
    m_pen = to;
    m_crPoint = to;
}

// A coordinate pair of PU, PD, PA or PR: a move, drawn when the pen is
// down, and the symbol of symbol mode at its end.
void Machine::MovePair(double x, double y) {
    Move(m_relative ? Relative(x, y) : ToPlotter(x, y), m_penDown);
    if (m_symbol)
        Symbol(m_pen);
}

void Machine::CloseStroke() {
    if (!m_strokeOpen)
        return;
    m_strokeOpen = false;
    PlotStroke& stroke = m_plot.strokes.back();
    if (stroke.points.size() < 2) {
        m_storedPoints -= stroke.points.size();
        m_plot.strokes.pop_back();
    }
}

// A figure of its own (circle, rectangle, wedge, fill): drawn whatever the
// pen's state, within the cap.
bool Machine::StoreStroke(PlotStroke stroke) {
    CloseStroke();
    if (m_penNumber == 0 || stroke.points.size() < 2 ||
        m_storedPoints + stroke.points.size() > kMaxPlotPoints)
        return false;
    m_storedPoints += stroke.points.size();
    m_plot.strokes.push_back(std::move(stroke));
    Drawn();
    return true;
}

// A closed figure in current coordinates, outlined in the line type or
// filled with the fill type; the pen stays where it was.
void Machine::StoreClosed(const std::vector<PlotPoint>& points, bool filled) {
    PlotStroke stroke = NewStroke(filled);
    if (filled)
        stroke.fill = CurrentFill();
    stroke.points.reserve(points.size());
    for (const PlotPoint& p : points)
        stroke.points.push_back(Paper(p));
    StoreStroke(std::move(stroke));
}

} // namespace Hpgl
