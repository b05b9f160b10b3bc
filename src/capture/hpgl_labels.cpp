// Labels: characters sized by SI/SR, run by DI/DR, slanted by SL, spaced
// by ES, placed by LO and CP, in the character sets CS/CA chose; symbols
// (SM), user-defined characters (UC) and the buffered label (BL, PB).

#include <algorithm>
#include <cmath>

#include "capture/character_sets.h"
#include "capture/hpgl_machine.h"

namespace Hpgl {

namespace {

constexpr double kUnitsPerCm = 400;
constexpr double kDefaultWidthCm = 0.187, kDefaultHeightCm = 0.269;
constexpr double kDefaultRelativeWidth = 0.75, kDefaultRelativeHeight = 1.5; // percent
constexpr uint8_t kShiftOut = 0x0E, kShiftIn = 0x0F;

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

} // namespace

Machine::Cell Machine::CurrentCell() const {
    const double spanX = m_plot.p2.x - m_plot.p1.x;
    const double spanY = m_plot.p2.y - m_plot.p1.y;
    Cell cell{};
    // Half the clamp at most, so that the advance and line feed stay within it.
    auto size = [](double v) {
        return std::clamp(ClampUnits(v), -kMaxPlotCoordinate / 2, kMaxPlotCoordinate / 2);
    };
    cell.width = size(m_relativeSize ? m_sizeW / 100 * spanX : m_sizeW * kUnitsPerCm);
    cell.height = size(m_relativeSize ? m_sizeH / 100 * spanY : m_sizeH * kUnitsPerCm);
    cell.advance = ClampUnits(1.5 * cell.width * (1 + m_extraSpaces));
    cell.lineFeed = ClampUnits(2 * cell.height * (1 + m_extraLines));
    double run = m_relativeDirection ? m_run / 100 * spanX : m_run;
    double rise = m_relativeDirection ? m_rise / 100 * spanY : m_rise;
    const double length = std::hypot(run, rise);
    if (!(length > 1e-12) || !std::isfinite(length)) {
        run = 1;
        rise = 0;
    } else {
        run /= length;
        rise /= length;
    }
    cell.dirX = run;
    cell.dirY = rise;
    cell.slant = m_slant;
    return cell;
}

// A point of a character cell whose lower-left corner is origin: along the
// run and across it (up the upright, leaning by the slant).
PlotPoint Machine::CellPoint(PlotPoint origin, const Cell& cell, double along,
                             double across) const {
    along += across * cell.slant;
    return Shifted(origin, along * cell.dirX - across * cell.dirY,
                   along * cell.dirY + across * cell.dirX);
}

void Machine::StartLabel() {
    CloseStroke();
    m_cell = CurrentCell();
    m_lineText.clear();
    m_lineCount = 0;
}

// LB text up to the terminator: a line of printable characters is one
// label; CR goes back to the carriage-return point, LF moves down a line,
// BS back a cell, each starting a new label as a plotter's pen does. SO
// and SI change to the alternate set and back.
void Machine::LabelChar(uint8_t b) {
    const Cell& cell = m_cell;
    if (b == '\r' || b == '\n' || b == '\b') {
        EndLabelLine();
        if (b == '\r') {
            m_pen = m_crPoint;
        } else if (b == '\n') {
            // Down a line, across the run: the carriage-return point goes too.
            const double dx = cell.dirY * cell.lineFeed, dy = -cell.dirX * cell.lineFeed;
            m_pen = Shifted(m_pen, dx, dy);
            m_crPoint = Shifted(m_crPoint, dx, dy);
        } else {
            m_pen = Shifted(m_pen, -cell.dirX * cell.advance, -cell.dirY * cell.advance);
        }
        return;
    }
    if (b == kShiftOut || b == kShiftIn) {
        m_alternate = b == kShiftOut;
        return;
    }
    if (b < 0x20 || (b >= 0x7F && b <= 0xA0) || b == 0xFF)
        return;
    if (m_lineCount == 0)
        m_lineOrigin = m_pen;
    if (m_lineText.size() < kMaxLabelLength) {
        const char glyph = SetGlyph(m_alternate ? m_alternateSet : m_standardSet, b);
        if (glyph == kBoxGlyph && m_penNumber != 0)
            ++m_plot.missingGlyphs;
        m_lineText.push_back(glyph);
    }
    ++m_lineCount;
}

// Stores the line read so far as a label, placed by the label origin, and
// leaves the pen after its last character.
void Machine::EndLabelLine() {
    if (m_lineCount == 0)
        return;
    StoreLabel(m_lineOrigin, m_lineText, m_lineCount, m_labelOrigin);
    m_lineText.clear();
    m_lineCount = 0;
}

void Machine::StoreLabel(PlotPoint origin, const std::string& text, std::size_t count,
                         int labelOrigin) {
    const Cell& cell = m_cell;
    const double length = (static_cast<double>(count) - 1) * cell.advance + cell.width;
    const OriginShift shift = LabelOriginShift(labelOrigin, length, cell.width, cell.height);
    const PlotPoint start = Shifted(origin, shift.along * cell.dirX - shift.across * cell.dirY,
                                    shift.along * cell.dirY + shift.across * cell.dirX);
    if (m_penNumber != 0 && m_plot.labels.size() < kMaxPlotLabels) {
        PlotLabel label;
        label.pen = m_penNumber;
        label.text = text;
        label.start = Paper(start);
        const PlotPoint direction = PaperDirection(cell.dirX, cell.dirY);
        label.directionX = direction.x;
        label.directionY = direction.y;
        label.charWidth = cell.width;
        label.charHeight = cell.height;
        label.advance = cell.advance;
        label.slant = cell.slant;
        label.width =
            m_penWidths[static_cast<std::size_t>(std::min(m_penNumber, kMaxPlotPens - 1))];
        label.window = m_window;
        m_plot.labels.push_back(std::move(label));
        Drawn();
    }
    const double run = static_cast<double>(count) * cell.advance;
    m_pen = Shifted(start, run * cell.dirX, run * cell.dirY);
}

// CP spaces,lines moves the pen by character cells (lines up the page
// for positive numbers); CP alone is a carriage return and line feed.
void Machine::CharacterPlot() {
    CloseStroke();
    const Cell cell = CurrentCell();
    if (m_count == 0) {
        m_pen = m_crPoint =
            Shifted(m_crPoint, cell.dirY * cell.lineFeed, -cell.dirX * cell.lineFeed);
        return;
    }
    const double along = m_params[0] * cell.advance;
    const double across = Param(1, 0) * cell.lineFeed;
    m_pen = Shifted(m_pen, along * cell.dirX - across * cell.dirY,
                    along * cell.dirY + across * cell.dirX);
}

// SI width,height in cm; SR in percent of P2-P1. No parameters restore
// each one's default.
void Machine::SetSize(bool relative) {
    if (m_count == 1)
        return;
    m_relativeSize = relative;
    if (m_count == 0) {
        m_sizeW = relative ? kDefaultRelativeWidth : kDefaultWidthCm;
        m_sizeH = relative ? kDefaultRelativeHeight : kDefaultHeightCm;
        return;
    }
    m_sizeW = m_params[0];
    m_sizeH = m_params[1];
}

// DI run,rise: the direction of labels; DR the same in percent of P2-P1.
void Machine::SetDirection(bool relative) {
    if (m_count == 1 || (m_count >= 2 && m_params[0] == 0 && m_params[1] == 0))
        return;
    m_relativeDirection = relative;
    m_run = m_count == 0 ? 1 : m_params[0];
    m_rise = m_count == 0 ? 0 : m_params[1];
}

// LO n: where a label stands against the pen, 1..9 and 11..19.
void Machine::SetLabelOrigin() {
    const long origin = m_count == 0 ? 1 : std::lround(std::clamp(m_params[0], -100.0, 100.0));
    if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19))
        m_labelOrigin = static_cast<int>(origin);
}

// SL tan: characters lean by the angle whose tangent is given, to the
// right for positive numbers; SL alone stands them up.
void Machine::SetSlant() {
    m_slant = m_count == 0 ? 0 : std::clamp(m_params[0], -10.0, 10.0);
}

// ES spaces[,lines]: extra space between characters and lines, in cells.
void Machine::ExtraSpace() {
    m_extraSpaces = std::clamp(Param(0, 0), -10.0, 10.0);
    m_extraLines = std::clamp(Param(1, 0), -10.0, 10.0);
}

// CS n / CA n: the standard and alternate character sets; a number the
// plotter has no set for is passed over.
void Machine::DesignateSet(bool alternate) {
    const long set = m_count == 0 ? 0 : std::lround(std::clamp(m_params[0], -1000.0, 1000.0));
    if (!IsCharacterSet(static_cast<int>(set)))
        return;
    (alternate ? m_alternateSet : m_standardSet) = static_cast<int>(set);
}

// Symbol mode: the symbol centred on the point, in the label's size and
// direction; the pen stays on the point.
void Machine::Symbol(PlotPoint at) {
    const PlotPoint pen = m_pen;
    m_cell = CurrentCell();
    const std::string text(1, SetGlyph(m_alternate ? m_alternateSet : m_standardSet, m_symbol));
    StoreLabel(at, text, 1, 5);
    m_pen = pen;
}

// UC [pen,]x,y,...: a character drawn in a grid of 4 x 8 units to the
// character's width and height, from the pen (the cell's lower-left
// corner), the pen up at first. 99 or more puts the pen down, -99 or less
// lifts it; other numbers come in pairs of relative moves. Then the pen
// moves on a cell, as after a label's character.
void Machine::UserCharNumber(double value) {
    if (!m_ucHaveX) {
        if (value >= 99) {
            m_ucDown = true;
            return;
        }
        if (value <= -99) {
            m_ucDown = false;
            CloseStroke();
            return;
        }
        m_ucPendingX = value;
        m_ucHaveX = true;
        return;
    }
    m_ucHaveX = false;
    m_ucX = std::clamp(m_ucX + m_ucPendingX, -1e4, 1e4);
    m_ucY = std::clamp(m_ucY + value, -1e4, 1e4);
    const PlotPoint to =
        CellPoint(m_ucOrigin, m_cell, m_ucX / 4 * m_cell.width, m_ucY / 8 * m_cell.height);
    const bool wasDown = m_penDown;
    Move(to, m_ucDown);
    m_penDown = wasDown;
}

void Machine::EndUserChar() {
    CloseStroke();
    m_pen = CellPoint(m_ucOrigin, m_cell, m_cell.advance, 0);
    m_crPoint = m_ucOrigin;
}

// PB: the label BL kept, written as LB would.
void Machine::PrintBufferedLabel() {
    StartLabel();
    for (const char c : m_bufferedLabel)
        LabelChar(static_cast<uint8_t>(c));
    EndLabelLine();
}

} // namespace Hpgl
