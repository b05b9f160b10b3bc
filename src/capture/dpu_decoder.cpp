/*
 * Decodes a DPU printer stream in two passes over the same bytes. The first pass only looks for an
 * ESC *, which settles whether CR moves the paper. The second walks the commands in order and
 * keeps a pen position and a line spacing: text, CR, LF and feeds move the pen, and bit-image
 * columns are placed on the sheet at the pen and then move it right. DrawOnSheet gets the second
 * pass as a callback, which draws and reports how many text characters were passed over.
 */
#include "capture/dpu_decoder.h"

#include <algorithm>

#include "capture/dot_sheet.h"
#include "capture/epson_commands.h"

namespace {

// Positions are counted in half dots, so that the half-density ESC K columns
// land on the grid.
constexpr int64_t kTicksPerDot = 2;
constexpr int64_t kDotsPerLine = 30;   // ESC 2: about 1/6 inch
constexpr int64_t kCharacterDots = 16; // 40 characters across 640 dots
// In ticks. One command moves the pen by at most 65535 columns of 4 ticks, so clamping after each
// move keeps the sums far from int64_t overflow.
constexpr int64_t kPositionLimit = int64_t{1} << 40;

class Interpreter {
public:
    Interpreter(DotSheet& sheet, bool carriageReturnFeeds)
        : m_sheet(sheet), m_carriageReturnFeeds(carriageReturnFeeds) {}

    void Run(std::span<const uint8_t> bytes);
    uint64_t TextCharacters() const { return m_text; }

private:
    void Columns(int64_t step, unsigned bytes, unsigned dots, const EpsonCommand& c,
                 std::size_t columns);
    void Feed(int64_t dots) {
        m_y = std::clamp(m_y + dots * kTicksPerDot, -kPositionLimit, kPositionLimit);
    }

    DotSheet& m_sheet;
    bool m_carriageReturnFeeds;
    // The pen is in ticks but the line spacing below is in dots; Feed does the conversion.
    int64_t m_x = 0, m_y = 0;
    int64_t m_lineSpacing = kDotsPerLine;
    uint64_t m_text = 0;
};

void Interpreter::Run(std::span<const uint8_t> bytes) {
    EpsonReader reader(bytes, EpsonDialect::Dpu);
    for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next()) {
        if (c.kind == EpsonCommand::Kind::Text) {
            // Spaces move the pen without being counted, so a padded line does not inflate the
            // total.
            if (c.code != ' ')
                ++m_text;
            m_x = std::min(m_x + kCharacterDots * kTicksPerDot, kPositionLimit);
            continue;
        }
        if (c.kind == EpsonCommand::Kind::Control) {
            if (c.code == '\r' || c.code == '\n') {
                m_x = 0;
                if (c.code == '\n' || m_carriageReturnFeeds)
                    Feed(m_lineSpacing);
            }
            continue;
        }
        // ESC ( commands share `code` with plain ones: without this, ESC ( K would be drawn as ESC
        // K columns.
        if (c.paren)
            continue;
        switch (c.code) {
        case '^':
        case '*':
            // The count starts at parameter 1 because parameter 0 is the mode byte; ESC K has no
            // mode, so its count starts at 0.
            Columns(1, 2, 16, c, c.Word(1));
            break;
        case 'K':
            Columns(2, 1, 8, c, c.Word(0));
            break;
        case 'J':
            Feed(c.Byte(0));
            break;
        case 'A':
            m_lineSpacing = c.Byte(0);
            break;
        case '2':
            m_lineSpacing = kDotsPerLine;
            break;
        // The vertical position stays, since a reset does not pull the paper back.
        case '@':
            m_lineSpacing = kDotsPerLine;
            m_x = 0;
            break;
        default:
            break;
        }
    }
}

// Columns whose dots are `step` dots apart each way.
void Interpreter::Columns(int64_t step, unsigned bytes, unsigned dots, const EpsonCommand& c,
                          std::size_t columns) {
    PlacedGraphics g;
    g.layout = PlacedGraphics::Layout::Columns;
    g.x = m_x;
    g.y = m_y;
    // ESC K's step of 2 gives 4 ticks, two full dots; the 16-dot columns get 2 ticks, one dot.
    g.xStep = g.yStep = step * kTicksPerDot;
    g.across = static_cast<uint32_t>(columns);
    g.down = dots;
    g.bytesPerColumn = bytes;
    g.data = c.data;
    m_sheet.Place(g);
    m_x = std::min(m_x + static_cast<int64_t>(columns) * g.xStep, kPositionLimit);
}

// The DPU-412's stream prints with ESC *; only there does CR feed the paper.
bool UsesColumnStar(std::span<const uint8_t> bytes) {
    EpsonReader reader(bytes, EpsonDialect::Dpu);
    for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next())
        if (c.kind == EpsonCommand::Kind::Escape && !c.paren && c.code == '*')
            return true;
    return false;
}

} // namespace

DecodedPrint DecodeDpu(std::span<const uint8_t> bytes) {
    // Settled before drawing, because a CR ahead of the first ESC * must feed too.
    const bool carriageReturnFeeds = UsesColumnStar(bytes);
    return DrawOnSheet(kDpuDpi * kTicksPerDot, [&](DotSheet& sheet) {
        Interpreter reader(sheet, carriageReturnFeeds);
        reader.Run(bytes);
        return SheetReading{reader.TextCharacters(), {}};
    });
}
