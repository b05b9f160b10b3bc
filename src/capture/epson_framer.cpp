/*
 * Finds where the next print begins in a byte stream that arrives in pieces of any size. Feed
 * drops graphics data still due from an earlier command, joins bytes held back from the last call
 * and passes the rest to Read, which splits them into commands. Command hands each one to the rule
 * for the current stage: waiting for graphics, inside a print, or past its end. Offsets count from
 * the first byte ever fed, so pieces must come in order and without gaps.
 */
#include "capture/epson_framer.h"

namespace {

using Kind = EpsonCommand::Kind;

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kVt = 0x0B;
constexpr uint8_t kFormFeed = 0x0C;

bool IsEscape(const EpsonCommand& c, uint8_t code) {
    return c.kind == Kind::Escape && !c.paren && c.code == code;
}

bool IsControl(const EpsonCommand& c, uint8_t code) {
    return c.kind == Kind::Control && c.code == code;
}

// A bit image or raster block of at least one column or row.
bool IsGraphics(const EpsonCommand& c) {
    if (c.kind != Kind::Escape || c.paren || !c.known)
        return false;
    switch (c.code) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        // A count cut short or a count of zero columns prints nothing, so it neither opens a print
        // nor clears the count of feeds.
        return c.params.size() == 2 && c.Word(0) > 0;
    case '*':
    case '^':
        return c.params.size() == 3 && c.Word(1) > 0;
    case '.':
        return c.params.size() == 6 && c.Byte(3) > 0 && c.Word(4) > 0;
    default:
        return false;
    }
}

// The graphics data a command carries when its counts are all there and
// say it: bit images, raw raster blocks and ESC ( bodies. nullopt for the
// others (run-length raster blocks, lists) and for counts cut short.
std::optional<std::size_t> DataLength(const EpsonCommand& c, EpsonDialect dialect) {
    if (c.kind != Kind::Escape)
        return std::nullopt;
    if (c.paren)
        return c.params.size() == 2 ? std::optional<std::size_t>(c.Word(0)) : std::nullopt;
    switch (c.code) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
        return c.params.size() == 2 ? std::optional<std::size_t>(c.Word(0)) : std::nullopt;
    case '*':
        if (c.params.size() != 3 || !c.known)
            return std::nullopt;
        return std::size_t{c.Word(1)} * EpsonColumnBytes(c.Byte(0), dialect);
    case '^':
        return c.params.size() == 3 ? std::optional<std::size_t>(std::size_t{c.Word(1)} * 2)
                                    : std::nullopt;
    case '.':
        // The length of a compressed block shows only once its runs are read, so such a block is
        // held back until all of it has come.
        if (c.params.size() != 6 || !c.known || c.Byte(0) != 0)
            return std::nullopt;
        // Each row is padded to whole bytes: 24 rows of 100 dots take 24 * 13 = 312 bytes.
        return std::size_t{c.Byte(3)} * ((std::size_t{c.Word(4)} + 7) / 8);
    default:
        return std::nullopt;
    }
}

} // namespace

EpsonFramer::EpsonFramer(EpsonKind kind)
    : m_kind(kind), m_dialect(kind == EpsonKind::Dpu ? EpsonDialect::Dpu : EpsonDialect::Pins24) {}

std::optional<std::size_t> EpsonFramer::Feed(std::span<const uint8_t> bytes) {
    // The first cut is final; later bytes are neither read nor counted.
    if (m_cut)
        return m_cut;
    // One block may span several calls: with 1000 bytes due and pieces of 400, two calls are
    // passed over whole and the third is read from its byte 200.
    const std::size_t skip = std::min(m_skip, bytes.size());
    m_skip -= skip;
    if (skip < bytes.size()) {
        if (m_carry.empty()) {
            Read(bytes.subspan(skip), m_fed + skip);
        } else {
            // The held bytes are moved out first because Read may fill m_carry again while it
            // still reads from this buffer. No skip is due when bytes are held, so the old and new
            // bytes join without a gap and the first lies at m_carryAt.
            std::vector<uint8_t> work;
            work.swap(m_carry);
            work.insert(work.end(), bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
            Read(work, m_carryAt);
        }
    }
    // Added only after Read, which needs the offset of this call's first byte.
    m_fed += bytes.size();
    return m_cut;
}

void EpsonFramer::Read(std::span<const uint8_t> bytes, std::size_t base) {
    EpsonReader reader(bytes, m_dialect);
    while (!reader.AtEnd() && !m_cut) {
        const EpsonCommand c = reader.Next();
        if (c.cut) {
            // Graphics whose counts have come are passed as they come; any
            // other command waits for the rest of its bytes.
            if (const std::optional<std::size_t> length = DataLength(c, m_dialect)) {
                // If 200 of 1080 data bytes are here, 880 are left to skip. The command is acted
                // on now, once, and its data need not be stored.
                m_skip = *length - c.data.size();
                Command(c, base + c.at);
            } else {
                m_carry.assign(bytes.begin() + static_cast<std::ptrdiff_t>(c.at), bytes.end());
                m_carryAt = base + c.at;
            }
            return;
        }
        Command(c, base + c.at);
    }
}

void EpsonFramer::Command(const EpsonCommand& c, std::size_t at) {
    switch (m_stage) {
    case Stage::Before:
        // Text, feeds and resets ahead of the first graphics are ignored, so they cannot end a
        // print that has not begun. The opening block also goes through InPrint, which learns from
        // it whether CR feeds.
        if (IsGraphics(c)) {
            m_stage = Stage::Print;
            InPrint(c, at);
        }
        return;
    case Stage::Print:
        return InPrint(c, at);
    case Stage::Ended:
        return AfterEnd(c, at);
    case Stage::Done:
        return;
    }
}

void EpsonFramer::InPrint(const EpsonCommand& c, std::size_t at) {
    if (IsGraphics(c) || c.kind == Kind::Text) {
        m_feeds = 0;
        m_mayEnd = false;
        if (m_kind == EpsonKind::Dpu && IsGraphics(c))
            m_carriageReturnFeeds = c.code == '*';
        return;
    }
    if (IsControl(c, kFormFeed))
        return EndMark();
    if (IsEscape(c, '@')) {
        // EndMark clears both fields that are set below, so it has to run first.
        EndMark();
        if (m_kind == EpsonKind::Escp2)
            m_resetTaken = true;
        else
            m_pendingStart = at;
        return;
    }
    // ESC J 0 moves no paper and does not count; CR counts only while the last DPU band was an ESC
    // *.
    const bool feed = IsControl(c, kLf) || IsControl(c, kVt) ||
                      (IsControl(c, kCr) && m_carriageReturnFeeds) ||
                      (IsEscape(c, 'J') && c.Byte(0) > 0);
    if (!feed || m_kind == EpsonKind::Escp2)
        return;
    // The first feed belongs to the band just printed, so band, LF, LF reaches 2 at the second LF.
    // Commands that neither print nor feed leave the count as it is.
    if (++m_feeds < 2)
        return;
    // On a DPU the second feed is a firm end. Elsewhere the stage stays Print, so further graphics
    // or text can withdraw the possible end.
    if (m_kind == EpsonKind::Dpu)
        EndMark();
    else
        m_mayEnd = true;
}

void EpsonFramer::AfterEnd(const EpsonCommand& c, std::size_t at) {
    const bool paperMove =
        (c.kind == Kind::Control &&
         (c.code == kCr || c.code == kLf || c.code == kVt || c.code == kFormFeed || c.code == 0)) ||
        IsEscape(c, 'J') || IsEscape(c, '2') ||
        (c.kind == Kind::Escape && c.paren && c.code == 'v') ||
        (m_kind == EpsonKind::Dpu && IsEscape(c, 'A'));
    // A remembered start survives paper moves, so an ESC @ followed by line feeds and then
    // graphics still cuts at the ESC @.
    if (paperMove)
        return;
    if (IsEscape(c, '@') && m_kind == EpsonKind::Escp2 && !m_resetTaken) {
        m_resetTaken = true; // the job's closing reset
        return;
    }
    // After ESC/P2's closing reset anything else begins the next job.
    const bool setUp = c.kind == Kind::Escape && !IsGraphics(c);
    // Set-up commands alone do not cut; the first one's offset is kept until something else
    // follows. With a form feed at 500, ESC @ at 501, ESC 3 at 503 and graphics at 506, the cut
    // falls at 501.
    if (setUp && !(m_kind == EpsonKind::Escp2 && m_resetTaken)) {
        if (!m_pendingStart)
            m_pendingStart = at;
        return;
    }
    Cut(m_pendingStart.value_or(at));
}

void EpsonFramer::EndMark() {
    m_stage = Stage::Ended;
    m_mayEnd = false;
    m_resetTaken = false;
    m_pendingStart.reset();
}

void EpsonFramer::Cut(std::size_t at) {
    // Setting this also stops the loop in Read, so the commands left in the piece are not looked
    // at.
    m_cut = at;
    m_stage = Stage::Done;
}
