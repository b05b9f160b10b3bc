/*
 * Draws an Epson print by following the head and paper through the command stream and placing each
 * graphics block on a sheet at its position in ticks. EscpPins first reads the whole stream to
 * settle the dialect, since the same feed command moves a different distance on 9-pin and 24-pin
 * printers. DecodeEscp then lets an Interpreter run over the bytes: moves change its position and
 * units, and bit images and rasters are placed with the position, unit and ink in force at that
 * point. The count of text characters and the compression flag are read from it only after the
 * run.
 */
#include "capture/escp_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "capture/dot_sheet.h"

namespace {

// Positions are counted in ticks of 1/86400 inch, which every unit of the
// Epson languages divides: 1/60 .. 1/360 inch, 1/216, the ESC ( U units of
// 1/3600, 1/1440, 1/2880 and 1/5760 inch.
constexpr int64_t kTicksPerInch = 86400;
// Ticks in 1/3600 inch, the unit of ESC ( U and of ESC . dot pitches.
constexpr int64_t kTicksPer3600 = kTicksPerInch / 3600;
// Print positions are held within this many ticks of the page's origin
// (about 145 km), whatever the moves add up to.
constexpr int64_t kPositionLimit = int64_t{1} << 43;

constexpr int64_t Inches(int64_t n, int64_t per) {
    // Multiplying before dividing keeps fractions exact: 7/72 inch gives 604800 / 72 = 8400 ticks.
    return n * kTicksPerInch / per;
}

int64_t Signed16(unsigned value) {
    // The value is cut to 16 bits and then read as signed, so 0xFFF6 becomes -10.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int64_t Value32(std::span<const uint8_t> b, std::size_t at) {
    uint32_t v = 0;
    // Low byte first, with bytes past the end read as zero, so a short body gives a small number
    // and no read outside it. FF FF FF FF gives -1.
    for (std::size_t i = 0; i < 4; ++i)
        v |= uint32_t{at + i < b.size() ? b[at + i] : uint8_t{0}} << (8 * i);
    return static_cast<int32_t>(v);
}

unsigned Word(std::span<const uint8_t> b, std::size_t at) {
    return (at < b.size() ? b[at] : 0u) + 256u * (at + 1 < b.size() ? b[at + 1] : 0u);
}

// The ink of an ESC r colour number (0 black, 1 magenta, 2 cyan, 4 yellow and
// their sums), light or not.
uint8_t InkOf(unsigned colour, bool light) {
    // Only the low three bits choose inks, one bit each: 5 is magenta with yellow. Black and
    // yellow come out the same whether light is asked for or not.
    colour &= 7;
    if (colour == 0)
        return Ink::kBlack;
    uint8_t ink = 0;
    if (colour & 1)
        ink |= light ? Ink::kLightMagenta : Ink::kMagenta;
    if (colour & 2)
        ink |= light ? Ink::kLightCyan : Ink::kCyan;
    if (colour & 4)
        ink |= Ink::kYellow;
    return ink;
}

// Holds the printer's state between commands. The sheet is kept by reference, so it has to outlive
// the interpreter.
class Interpreter {
public:
    Interpreter(DotSheet& sheet, EpsonDialect pins) : m_sheet(sheet), m_pins(pins) { Reset(); }

    void Run(std::span<const uint8_t> bytes);
    uint64_t TextCharacters() const { return m_text; }
    bool MetTiffRaster() const { return m_tiffRaster; }

private:
    bool Pins9() const { return m_pins == EpsonDialect::Pins9; }
    void Reset();
    void Control(uint8_t code);
    void Escape(const EpsonCommand& c);
    void Paren(const EpsonCommand& c);
    void ModeColumns(unsigned mode, const EpsonCommand& c, std::size_t columns);
    void Columns(int64_t density, int64_t vertical, unsigned bytes, unsigned dots,
                 std::size_t columns, std::span<const uint8_t> data);
    void Raster(const EpsonCommand& c);
    void LineFeed(int64_t by);
    // Positions are clamped at each move, so a long run of moves cannot make them grow without
    // bound.
    void SetX(int64_t x) { m_x = std::clamp(x, -kPositionLimit, kPositionLimit); }
    void SetY(int64_t y) { m_y = std::clamp(y, -kPositionLimit, kPositionLimit); }
    // The unit of ESC \ and ESC $ before ESC ( U (or ESC ( G) sets one.
    int64_t RelativeUnit() const {
        return m_unitsSet ? m_unitH : (Pins9() ? Inches(1, 120) : Inches(1, 180));
    }

    DotSheet& m_sheet;
    EpsonDialect m_pins;
    // Both are in ticks from the sheet's origin; m_y keeps growing from page to page and does not
    // restart at a form feed.
    int64_t m_x = 0, m_y = 0;
    int64_t m_leftMargin = 0;
    int64_t m_pageTop = 0, m_pageLength = 0, m_topMargin = 0;
    int64_t m_lineSpacing = 0;
    int64_t m_pitch = 0;
    bool m_unitsSet = false;
    // Lengths in ticks of one unit for page sizes, for vertical moves and for horizontal moves.
    int64_t m_unitPage = 0, m_unitV = 0, m_unitH = 0;
    uint8_t m_ink = Ink::kBlack;
    std::array<unsigned, 4> m_modeOf{}; // the ESC * modes of ESC K, L, Y, Z
    std::vector<int64_t> m_tabs;        // vertical tabs, from the page's top
    uint64_t m_text = 0;
    bool m_tiffRaster = false;
    // The unpacked rows of one run-length block. The next such block overwrites them, so a span
    // into this buffer holds only until then.
    std::vector<uint8_t> m_expanded;
};

// m_y and m_pageTop are left alone, so a reset in mid-stream goes on below what is already drawn
// and does not print over it. The text count and the compression flag last for the whole run too.
void Interpreter::Reset() {
    m_leftMargin = 0;
    m_x = 0;
    m_pageLength = Inches(11, 1);
    m_topMargin = 0;
    m_lineSpacing = Inches(1, 6);
    m_pitch = Inches(1, 10);
    m_unitsSet = false;
    m_unitPage = m_unitV = m_unitH = Inches(1, 360);
    m_ink = Ink::kBlack;
    m_modeOf = {0, 1, 2, 3};
    m_tabs.clear();
}

void Interpreter::Run(std::span<const uint8_t> bytes) {
    EpsonReader reader(bytes, m_pins);
    for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next()) {
        switch (c.kind) {
        case EpsonCommand::Kind::Text:
            // Spaces move the head like other characters but are not counted as lost text.
            if (c.code != ' ')
                ++m_text;
            SetX(m_x + m_pitch);
            break;
        case EpsonCommand::Kind::Control:
            Control(c.code);
            break;
        case EpsonCommand::Kind::Escape:
            if (c.paren)
                Paren(c);
            else
                Escape(c);
            break;
        case EpsonCommand::Kind::End:
            break;
        }
    }
}

void Interpreter::LineFeed(int64_t by) {
    SetY(m_y + by);
    m_x = m_leftMargin;
}

void Interpreter::Control(uint8_t code) {
    switch (code) {
    case '\r':
        // The paper stays put, so graphics after a bare CR fall on the same rows, as when a line
        // is printed once per ink.
        m_x = m_leftMargin;
        break;
    case '\n':
        LineFeed(m_lineSpacing);
        break;
    case '\f': {
        // The next page begins below this one (or below what was printed
        // past its end).
        m_pageTop = std::max(m_pageTop + m_pageLength, m_y);
        // On a first page of 11 inches (950400 ticks) a head at 100000 goes to 950400; one at
        // 1000000 stays there and the new page begins at that point.
        SetY(m_pageTop);
        m_x = m_leftMargin;
        break;
    }
    case '\v': {
        // The test is strict so that a head already on a tab goes to the next one. It takes the
        // first match, which is the nearest only because ESC B sorts the tabs.
        const auto next = std::find_if(m_tabs.begin(), m_tabs.end(),
                                       [&](int64_t t) { return m_pageTop + t > m_y; });
        if (next == m_tabs.end()) {
            LineFeed(m_lineSpacing);
        } else {
            SetY(m_pageTop + *next);
            m_x = m_leftMargin;
        }
        break;
    }
    case '\b':
        SetX(std::max(m_leftMargin, m_x - m_pitch));
        break;
    case '\t': {
        const int64_t tab = 8 * m_pitch;
        // Stops lie every 8 characters from the left margin. At 10 characters per inch they are
        // 69120 ticks apart, so a head at 100000 goes to 138240, and one exactly on a stop goes to
        // the next.
        SetX(m_leftMargin + ((m_x - m_leftMargin) / tab + 1) * tab);
        break;
    }
    default:
        break;
    }
}

void Interpreter::Escape(const EpsonCommand& c) {
    // 400 ticks on 9-pin and 480 on 24-pin, shared by ESC J, ESC j and ESC 3.
    const int64_t feedUnit = Pins9() ? Inches(1, 216) : Inches(1, 180);
    switch (c.code) {
    case '@':
        Reset();
        break;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z': {
        static constexpr std::string_view kLetters = "KLYZ";
        // The lookup cannot fail, as the case labels are the same four letters. Going through
        // m_modeOf lets an earlier ESC ? change what a letter means.
        ModeColumns(m_modeOf[kLetters.find(static_cast<char>(c.code))], c, c.Word(0));
        break;
    }
    case '*':
        ModeColumns(c.Byte(0), c, c.Word(1));
        break;
    case '^':
        Columns(c.Byte(0) == 0 ? 60 : 120, Pins9() ? 72 : 60, 2, 9, c.Word(1), c.data);
        break;
    case '?': {
        static constexpr std::string_view kLetters = "KLYZ";
        const auto at = kLetters.find(static_cast<char>(c.Byte(0)));
        if (at != std::string_view::npos && c.params.size() == 2)
            m_modeOf[at] = c.Byte(1);
        break;
    }
    case '.':
        Raster(c);
        break;
    case 'J':
        // Only the paper moves; unlike a line feed, this keeps the head's place across. ESC J 24
        // on 24-pin is 24 * 480 = 11520 ticks.
        SetY(m_y + c.Byte(0) * feedUnit);
        break;
    case 'j':
        SetY(m_y - c.Byte(0) * feedUnit);
        break;
    case '3':
        m_lineSpacing = c.Byte(0) * feedUnit;
        break;
    case 'A':
        m_lineSpacing = c.Byte(0) * (Pins9() ? Inches(1, 72) : Inches(1, 60));
        break;
    case '+':
        m_lineSpacing = c.Byte(0) * Inches(1, 360);
        break;
    case '0':
        m_lineSpacing = Inches(1, 8);
        break;
    case '1':
        m_lineSpacing = Inches(7, 72);
        break;
    case '2':
        m_lineSpacing = Inches(1, 6);
        break;
    case '\\':
        // The count is signed, so the bytes F6 FF move the head left by 10 units.
        SetX(m_x + Signed16(c.Word(0)) * RelativeUnit());
        break;
    case '$':
        SetX(m_leftMargin + c.Word(0) * (m_unitsSet ? m_unitH : Inches(1, 60)));
        break;
    case 'l':
        // The margin is fixed in ticks at the pitch of this moment; a later pitch change does not
        // move it. A head already right of it stays where it is.
        m_leftMargin = c.Byte(0) * m_pitch;
        m_x = std::max(m_x, m_leftMargin);
        break;
    case 'P':
        m_pitch = Inches(1, 10);
        break;
    case 'M':
        m_pitch = Inches(1, 12);
        break;
    case 'g':
        m_pitch = Inches(1, 15);
        break;
    case 'B':
        // A new list replaces the old one. Tabs are stored as distances at the present line
        // spacing, so a later change of spacing leaves them in place.
        m_tabs.clear();
        for (uint8_t line : c.data)
            m_tabs.push_back(line * m_lineSpacing);
        std::sort(m_tabs.begin(), m_tabs.end());
        break;
    case 'C':
        // A nonzero count is in lines at the present spacing: 66 lines of 1/6 inch are 950400
        // ticks, or 11 inches. A zero count means that the length follows in inches as data.
        m_pageLength = c.Byte(0) != 0 ? c.Byte(0) * m_lineSpacing
                                      : (c.data.empty() ? 0 : c.data[0]) * Inches(1, 1);
        // With a page of no length a form feed would not advance the paper, so 11 inches is used.
        if (m_pageLength <= 0)
            m_pageLength = Inches(11, 1);
        break;
    case 'r':
        m_ink = InkOf(c.Byte(0), false);
        break;
    default:
        break;
    }
}

void Interpreter::Paren(const EpsonCommand& c) {
    const std::span<const uint8_t> d = c.data;
    switch (c.code) {
    case 'G':
        m_unitsSet = true;
        m_unitPage = m_unitV = m_unitH = Inches(1, 360);
        break;
    case 'U':
        // The short form gives one unit for everything in 1/3600 inch: 10 makes 240 ticks, or
        // 1/360 inch.
        if (d.size() == 1 && d[0] != 0) {
            m_unitsSet = true;
            m_unitPage = m_unitV = m_unitH = d[0] * kTicksPer3600;
        } else if (d.size() >= 5 && Word(d, 3) != 0) {
            // The long form gives three multiples of 1/base inch. With 4, 2, 1 and a base of 1440,
            // the page, vertical and horizontal units are 240, 120 and 60 ticks. A base of zero
            // never gets here, as it would divide by zero.
            const int64_t base = Word(d, 3);
            m_unitsSet = true;
            m_unitPage = d[0] * kTicksPerInch / base;
            m_unitV = d[1] * kTicksPerInch / base;
            m_unitH = d[2] * kTicksPerInch / base;
        }
        break;
    case 'c':
        // The body's length tells 32-bit values from 16-bit ones. Only the top margin is used, and
        // the head is moved to it at once.
        m_topMargin = (d.size() >= 8 ? Value32(d, 0) : Word(d, 0)) * m_unitPage;
        SetY(m_pageTop + m_topMargin);
        break;
    case 'C':
        if (const int64_t length = (d.size() >= 4 ? Value32(d, 0) : Word(d, 0)) * m_unitPage;
            length > 0)
            m_pageLength = length;
        break;
    case 'V':
        // An absolute position counted from the top margin, so it depends on an earlier ESC ( c
        // and on the page's start.
        SetY(m_pageTop + m_topMargin + (d.size() >= 4 ? Value32(d, 0) : Word(d, 0)) * m_unitV);
        break;
    case 'v':
        // The 16-bit form needs its sign restored because Word returns an unsigned value; a
        // negative move goes back up the page.
        SetY(m_y + (d.size() >= 4 ? Value32(d, 0) : Signed16(Word(d, 0))) * m_unitV);
        break;
    case '$':
        SetX(m_leftMargin + Value32(d, 0) * m_unitH);
        break;
    case '\\':
        // This command brings its own units per inch and ignores m_unitH: 100 at 1440 per inch is
        // 6000 ticks.
        if (const int64_t per = Word(d, 0); per != 0)
            SetX(m_x + Signed16(Word(d, 2)) * kTicksPerInch / per);
        break;
    case 'r':
        if (d.size() >= 2)
            m_ink = InkOf(d[1], d[0] == 1);
        break;
    default:
        break;
    }
}

// ESC K/L/Y/Z and ESC * in mode `mode`; a mode the printer does not have
// prints nothing.
void Interpreter::ModeColumns(unsigned mode, const EpsonCommand& c, std::size_t columns) {
    // On 9-pin the rows are always 1/72 inch apart, whatever the mode table says. For a mode not
    // found the head does not move either.
    if (const EpsonImageMode* m = FindEpsonImageMode(mode, m_pins))
        Columns(m->across, Pins9() ? 72 : m->down, m->bytes, m->dots, columns, c.data);
}

void Interpreter::Columns(int64_t density, int64_t vertical, unsigned bytes, unsigned dots,
                          std::size_t columns, std::span<const uint8_t> data) {
    PlacedGraphics g;
    g.layout = PlacedGraphics::Layout::Columns;
    g.x = m_x;
    g.y = m_y;
    // Steps are the distance between neighbouring dots, so 180 dots per inch gives 480 ticks.
    g.xStep = Inches(1, density);
    g.yStep = Inches(1, vertical);
    g.across = static_cast<uint32_t>(columns);
    g.down = dots;
    g.bytesPerColumn = bytes;
    g.data = data;
    g.ink = m_ink;
    m_sheet.Place(g);
    // The head ends right after the block, so the next one joins it: 360 columns of 480 ticks move
    // it 172800 ticks, or 2 inches.
    SetX(m_x + static_cast<int64_t>(columns) * g.xStep);
}

// ESC . c v h m nL nH: m rows of n dots at 3600/h dpi across and 3600/v
// down; the head ends at the right of the block, the paper does not move.
void Interpreter::Raster(const EpsonCommand& c) {
    if (!c.known)
        return;
    const unsigned compression = c.Byte(0), rows = c.Byte(3), dots = c.Word(4);
    PlacedGraphics g;
    g.layout = PlacedGraphics::Layout::Rows;
    g.x = m_x;
    g.y = m_y;
    // The vertical pitch comes before the horizontal one in the parameters, so byte 2 is the step
    // across and byte 1 the step down.
    g.xStep = c.Byte(2) * kTicksPer3600;
    g.yStep = c.Byte(1) * kTicksPer3600;
    g.across = dots;
    g.down = rows;
    g.ink = m_ink;
    if (compression == 2) {
        // The data stays empty, but the block is still placed and the head still moves past it, so
        // what follows keeps its position.
        m_tiffRaster = true;
    } else if (compression == 1 && m_sheet.Painting()) {
        // The buffer is zeroed first so that runs ending early leave blank dots and not those of
        // the block before. While the sheet is not painting this work is spared and the packed
        // bytes are passed on below.
        m_expanded.assign(std::size_t{rows} * ((std::size_t{dots} + 7) / 8), 0);
        ExpandEpsonRuns(c.data, m_expanded);
        g.data = m_expanded;
    } else {
        g.data = c.data;
    }
    m_sheet.Place(g);
    SetX(m_x + static_cast<int64_t>(dots) * g.xStep);
}

} // namespace

EpsonDialect EscpPins(std::span<const uint8_t> bytes) {
    // The 24-pin dialect is assumed for this search so that the commands it looks for are
    // recognised. The first one found settles the matter; a stream with none, even an empty one,
    // counts as 9-pin.
    EpsonReader reader(bytes, EpsonDialect::Pins24);
    for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next()) {
        if (c.kind != EpsonCommand::Kind::Escape)
            continue;
        // ESC * modes up to 7 do not decide. The choice sets the scale of feeds: ESC J 180 is a
        // whole inch on 24-pin but 5/6 inch on 9-pin.
        if (c.paren || c.code == '+' || (c.code == '.' && c.known) ||
            (c.code == '*' && c.Byte(0) > 7 && c.known))
            return EpsonDialect::Pins24;
    }
    return EpsonDialect::Pins9;
}

DecodedPrint DecodeEscp(std::span<const uint8_t> bytes) {
    const EpsonDialect pins = EscpPins(bytes);
    return DrawOnSheet(kTicksPerInch, [&](DotSheet& sheet) {
        // A new interpreter is made on each call of this function, so no position, unit or count
        // carries over from an earlier one.
        Interpreter reader(sheet, pins);
        reader.Run(bytes);
        SheetReading reading{reader.TextCharacters(), {}};
        if (reader.MetTiffRaster())
            reading.warnings.push_back(
                "Raster graphics in ESC/P2's TIFF compression are not read; they are left blank");
        return reading;
    });
}
