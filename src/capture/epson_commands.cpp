/*
 * Cuts Epson-family byte streams into whole commands and tells which printer a stream is for.
 * EpsonReader moves a single offset forward: Next returns text and control bytes one at a time and
 * passes ESC to Escape, which chooses the command's shape by its letter and takes parameters
 * first, then data; Paren does so for ESC (. The spans in a command point into the caller's bytes,
 * which must outlive it. The run-length helpers find where a raster block ends and expand it.
 * ClassifyEpson runs a reader over the start of a stream until a command decides.
 */
#include "capture/epson_commands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// The fixed parameter bytes of the plain ESC commands, by letter; -1 for
// letters with a shape of their own or none known.
int FixedParams(uint8_t letter) {
    // The hex escapes stand last on purpose: a hex digit written right after one would become part
    // of it.
    static constexpr std::string_view kNone = "@012456789<=>#EFGHMOPTg\x0e\x0f";
    static constexpr std::string_view kOne = "Jj3A+lQrUxk!-WwSptRIisa/hqmuN %\x19";
    static constexpr std::string_view kTwo = "\\$?efc";
    static constexpr std::string_view kThree = ":X";
    if (letter == 0)
        return -1;
    if (kNone.find(static_cast<char>(letter)) != std::string_view::npos)
        return 0;
    if (kOne.find(static_cast<char>(letter)) != std::string_view::npos)
        return 1;
    if (kTwo.find(static_cast<char>(letter)) != std::string_view::npos)
        return 2;
    if (kThree.find(static_cast<char>(letter)) != std::string_view::npos)
        return 3;
    return -1;
}

// The ESC ( commands of ESC/P2 and its printers.
bool KnownParen(uint8_t letter) {
    static constexpr std::string_view kLetters = "GUCcvVrieKD$\\/-tBAd^R";
    return letter != 0 && kLetters.find(static_cast<char>(letter)) != std::string_view::npos;
}

} // namespace

const EpsonImageMode* FindEpsonImageMode(unsigned mode, EpsonDialect dialect) {
    static constexpr std::array<EpsonImageMode, 16> kModes = {{
        {0, 60, 60, 1, 8},
        {1, 120, 60, 1, 8},
        {2, 120, 60, 1, 8},
        {3, 240, 60, 1, 8},
        {4, 80, 60, 1, 8},
        {5, 72, 60, 1, 8},
        {6, 90, 60, 1, 8},
        {7, 144, 60, 1, 8},
        {32, 60, 180, 3, 24},
        {33, 120, 180, 3, 24},
        {38, 90, 180, 3, 24},
        {39, 180, 180, 3, 24},
        {40, 360, 180, 3, 24},
        {71, 180, 360, 6, 48},
        {72, 360, 360, 6, 48},
        {73, 360, 360, 6, 48},
    }};
    // The mode table is for Epson printers, so a DPU is turned away before its mode number could
    // match by chance. A 9-pin printer gets only the 8-dot modes, 0 to 7.
    if (dialect == EpsonDialect::Dpu || (dialect == EpsonDialect::Pins9 && mode > 7))
        return nullptr;
    // Entries have static storage, so the returned pointer stays valid.
    for (const EpsonImageMode& m : kModes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

unsigned EpsonColumnBytes(unsigned mode, EpsonDialect dialect) {
    if (dialect == EpsonDialect::Dpu)
        return 2;
    const EpsonImageMode* m = FindEpsonImageMode(mode, dialect);
    return m ? m->bytes : 0;
}

namespace {

// How far ESC . 1 run-length data goes to make `total` bytes: the data
// bytes used (past the end of data when its last run is cut short) and the
// bytes made.
struct RunWalk {
    std::size_t used = 0;
    std::size_t made = 0;
};

// Adds up run lengths from the counter bytes alone. A counter of 2 uses 4 bytes and makes 3; a
// counter of 255 uses 2 and makes 2. The last run is counted whole, so `made` may pass total and
// `used` may pass the data: with {5, 1, 2} and a total of 6, made is 6 but used is 7. Callers must
// check both to know the data is complete.
RunWalk WalkRuns(std::span<const uint8_t> data, std::size_t total) {
    RunWalk walk;
    while (walk.made < total && walk.used < data.size()) {
        const unsigned counter = data[walk.used];
        if (counter < 128) {
            walk.used += 1 + counter + 1;
            walk.made += counter + 1;
        } else {
            walk.used += 2;
            walk.made += 257 - counter;
        }
    }
    return walk;
}

} // namespace

std::size_t EpsonRasterLength(unsigned compression, unsigned rows, unsigned dots,
                              std::span<const uint8_t> data) {
    // Each row fills whole bytes: 641 dots take 81, so 3 rows take 243.
    const std::size_t total = std::size_t{rows} * ((std::size_t{dots} + 7) / 8);
    if (compression == 0)
        return std::min(total, data.size());
    // No length can be worked out for other compressions, so the caller takes no data for them.
    if (compression != 1)
        return 0;
    return std::min(WalkRuns(data, total).used, data.size());
}

std::size_t ExpandEpsonRuns(std::span<const uint8_t> data, std::span<uint8_t> out) {
    std::size_t at = 0, made = 0;
    while (made < out.size() && at < data.size()) {
        const unsigned counter = data[at++];
        if (counter < 128) {
            // A literal run is cut to the room in out and to the bytes left in data, whichever is
            // less.
            const std::size_t n =
                std::min({std::size_t{counter} + 1, out.size() - made, data.size() - at});
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n,
                        out.begin() + static_cast<std::ptrdiff_t>(made));
            // Moves by the full run even when less was copied. That may pass the end of data,
            // which ends the loop before any further read.
            at += counter + 1;
            made += n;
        } else {
            // A repeat counter as the last byte has nothing to repeat.
            if (at >= data.size())
                break;
            const std::size_t n = std::min<std::size_t>(257 - counter, out.size() - made);
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(made), n, data[at++]);
            made += n;
        }
    }
    return made;
}

EpsonCommand EpsonReader::Next() {
    EpsonCommand command;
    command.at = m_at;
    if (m_at >= m_bytes.size())
        return command;
    // Bytes of 0x80 and up count as text; only those below 0x20 and 0x7F are controls.
    const uint8_t b = m_bytes[m_at];
    if (b == kEpsonEsc)
        return Escape(m_at);
    ++m_at;
    command.code = b;
    command.kind = (b < 0x20 || b == 0x7F) ? EpsonCommand::Kind::Control : EpsonCommand::Kind::Text;
    return command;
}

void EpsonReader::SkipToEscape() {
    // Keeps memchr off an empty span, whose pointer may be null. When the offset is already on an
    // ESC, the search finds that one and nothing moves.
    if (m_at >= m_bytes.size())
        return;
    const void* hit = std::memchr(m_bytes.data() + m_at, kEpsonEsc, m_bytes.size() - m_at);
    m_at = hit ? static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - m_bytes.data())
               : m_bytes.size();
}

// Relies on m_at never passing the end of the bytes, or the subtraction would wrap; the Take
// methods keep it so. Missing parameters leave params short, and Byte and Word then read them as
// 0. This sets `cut` outright, so it has to run before TakeData, which only adds to it.
bool EpsonReader::TakeParams(EpsonCommand& command, std::size_t count) {
    const std::size_t n = std::min(count, m_bytes.size() - m_at);
    command.params = m_bytes.subspan(m_at, n);
    m_at += n;
    command.cut = n < count;
    return !command.cut;
}

void EpsonReader::TakeData(EpsonCommand& command, std::size_t count) {
    const std::size_t n = std::min(count, m_bytes.size() - m_at);
    command.data = m_bytes.subspan(m_at, n);
    m_at += n;
    command.cut = command.cut || n < count;
}

void EpsonReader::TakeList(EpsonCommand& command, std::size_t skip, std::size_t limit) {
    if (!TakeParams(command, skip))
        return;
    const std::size_t from = m_at;
    // Reads up to limit values and their NUL, 17 bytes for a limit of 16. The bound keeps a list
    // without its NUL from swallowing the graphics that follow.
    while (m_at < m_bytes.size() && m_at - from <= limit) {
        if (m_bytes[m_at++] == 0) {
            // The closing NUL is consumed but left out of data.
            command.data = m_bytes.subspan(from, m_at - from - 1);
            return;
        }
    }
    // Reached without a NUL: the command is cut only if the bytes ran out, not if the limit
    // stopped it.
    command.data = m_bytes.subspan(from, m_at - from);
    command.cut = m_at >= m_bytes.size();
}

// ESC & NUL n m, then for each character n..m its attribute bytes and its
// columns: 1 + 11 bytes on a 9-pin printer, a0 a1 a2 and 3 x a1 bytes on a
// 24-pin one.
void EpsonReader::TakeUserCharacters(EpsonCommand& command) {
    if (!TakeParams(command, 3))
        return;
    const unsigned first = command.Byte(1), last = command.Byte(2);
    const std::size_t from = m_at;
    // The counter is wider than a byte so that the loop can end when last is 255. With first above
    // last, no character is taken.
    for (unsigned c = first; c <= last; ++c) {
        std::size_t size = 12;
        if (m_dialect != EpsonDialect::Pins9)
            size = m_bytes.size() - m_at < 3 ? 3 : 3 + 3 * std::size_t{m_bytes[m_at + 1]};
        if (m_bytes.size() - m_at < size) {
            m_at = m_bytes.size();
            command.cut = true;
            break;
        }
        m_at += size;
    }
    command.data = m_bytes.subspan(from, m_at - from);
}

EpsonCommand EpsonReader::Escape(std::size_t start) {
    EpsonCommand command;
    command.kind = EpsonCommand::Kind::Escape;
    command.at = start;
    m_at = start + 1;
    // An ESC as the very last byte is cut but still known, so it does not count as a foreign
    // command.
    if (m_at >= m_bytes.size()) {
        command.cut = true;
        return command;
    }
    const uint8_t letter = m_bytes[m_at++];
    command.code = letter;
    switch (letter) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        if (TakeParams(command, 2))
            TakeData(command, command.Word(0));
        return command;
    case '*': {
        // The mode is known or not as soon as its byte is there, also in a
        // stream that ends before the column count.
        const bool whole = TakeParams(command, 3);
        // Without the mode byte nothing can be said against the mode, so 1 keeps the command
        // known.
        const unsigned bytes =
            command.params.empty() ? 1 : EpsonColumnBytes(command.Byte(0), m_dialect);
        command.known = bytes != 0;
        if (!whole)
            return command;
        // On 24 pins, mode 33 with 100 columns takes 300 bytes. An unknown mode still passes over
        // one byte a column.
        TakeData(command, std::size_t{command.Word(1)} * std::max(bytes, 1u));
        return command;
    }
    case '^':
        if (TakeParams(command, 3))
            TakeData(command, std::size_t{command.Word(1)} * 2);
        return command;
    case '.': {
        if (!TakeParams(command, 6))
            return command;
        const unsigned compression = command.Byte(0), v = command.Byte(1), h = command.Byte(2);
        // Compression 2 is accepted but takes no data below, so reading goes on right after its
        // parameters.
        command.known = compression <= 2 && v != 0 && h != 0 && command.Byte(3) != 0;
        // With unsound parameters the length means nothing, so no data is taken.
        if (!command.known)
            return command;
        const std::span<const uint8_t> rest = m_bytes.subspan(m_at);
        const std::size_t length =
            EpsonRasterLength(compression, command.Byte(3), command.Word(4), rest);
        TakeData(command, length);
        // The length above was already limited to the bytes left, so TakeData cannot notice a
        // shortage. `cut` is therefore worked out against the size the block should have.
        const std::size_t total =
            std::size_t{command.Byte(3)} * ((std::size_t{command.Word(4)} + 7) / 8);
        if (compression == 0) {
            command.cut = command.data.size() < total;
        } else if (compression == 1) {
            const RunWalk walk = WalkRuns(rest, total);
            // Either the runs end before the block is full, or the last run reaches past the end
            // of the stream.
            command.cut = walk.made < total || walk.used > rest.size();
        }
        return command;
    }
    case '(':
        return Paren(start);
    case 'B':
        TakeList(command, 0, 16);
        return command;
    case 'D':
        TakeList(command, 0, 32);
        return command;
    case 'b':
        TakeList(command, 1, 16);
        return command;
    case 'C':
        // ESC C n (lines) or ESC C NUL n (inches).
        if (TakeParams(command, 1) && command.Byte(0) == 0)
            TakeData(command, 1);
        return command;
    case '&':
        TakeUserCharacters(command);
        // Checked after taking the characters. If the stream ended before this byte, Byte gives 0
        // and the command stays known.
        command.known = command.Byte(0) == 0;
        return command;
    default:
        break;
    }
    // A letter with no known shape takes no parameters, so reading resumes right behind it.
    const int fixed = FixedParams(letter);
    command.known = fixed >= 0;
    TakeParams(command, static_cast<std::size_t>(std::max(fixed, 0)));
    return command;
}

// ESC ( letter nL nH, then n bytes of body.
EpsonCommand EpsonReader::Paren(std::size_t start) {
    EpsonCommand command;
    command.kind = EpsonCommand::Kind::Escape;
    command.at = start;
    command.paren = true;
    if (m_at >= m_bytes.size()) {
        command.cut = true;
        return command;
    }
    command.code = m_bytes[m_at++];
    // An unknown letter only clears the flag: the count gives the body's length either way, so it
    // is passed over whole.
    command.known = KnownParen(command.code);
    if (TakeParams(command, 2))
        TakeData(command, command.Word(0));
    return command;
}

namespace {

// ESC ^ columns that use bits of their second byte other than the top one.
bool SixteenDotColumns(std::span<const uint8_t> data) {
    // Odd offsets hold the second byte of each column. 0x80 uses just the top bit and does not
    // count, while 0xC0 does.
    for (std::size_t i = 1; i < data.size(); i += 2)
        if (data[i] & 0x7F)
            return true;
    return false;
}

} // namespace

EpsonKind ClassifyEpson(std::span<const uint8_t> bytes) {
    EpsonReader reader(bytes.first(std::min(bytes.size(), kEpsonScanBytes)), EpsonDialect::Pins24);
    // Only escape sequences tell the printers apart.
    for (reader.SkipToEscape(); !reader.AtEnd(); reader.SkipToEscape()) {
        const EpsonCommand c = reader.Next();
        // Must come before the test of `known`, because mode 17 is in no Epson table and would
        // otherwise end in None. All three parameters are required, so a stream ending inside them
        // is not yet called a DPU.
        if (c.code == '*' && !c.paren && c.Byte(0) == 17 && c.params.size() == 3)
            return EpsonKind::Dpu;
        if (!c.known)
            return EpsonKind::None;
        if (c.paren && c.code == 'G')
            return EpsonKind::Escp2;
        // Settings with fewer than two parameter bytes are passed over, and so are bit images
        // whose count is not there yet.
        if (c.paren || c.params.size() < 2)
            continue;
        switch (c.code) {
        case '.':
            return EpsonKind::Escp2;
        case '^':
            if (SixteenDotColumns(c.data))
                return EpsonKind::Dpu;
            // Columns still to come may show the DPU's 16 dots.
            if (c.cut && bytes.size() < kEpsonScanBytes)
                return EpsonKind::None;
            return EpsonKind::Escp;
        case 'K':
        case 'L':
        case 'Y':
        case 'Z':
        // Modes that reach this point are in the Epson table; mode 17 and unknown ones have
        // already returned.
        case '*':
            return EpsonKind::Escp;
        default:
            break;
        }
    }
    return EpsonKind::None;
}
