/*
 * Finds the end of a PNG, GIF, BMP, TIFF, PCX or PostScript file in a stream that comes in pieces
 * of any size. Feed hands each piece to the format's Read until that gives an end, then passes
 * over trailing bytes until another byte gives the cut. PNG, GIF and BMP share one Read, which
 * gathers parts and asks Next what follows; the others measure the bytes themselves. What is half
 * read stays in members between calls, so pieces must come in order and once each. Read counts
 * from the start of its piece, and Feed turns that into a place in the stream.
 */
#include "capture/file_framers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "capture/image_files.h"
#include "capture/pcx_reader.h"

namespace {

constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

// What a line adds after a file, which stays with it.
bool Trails(uint8_t b) {
    return b == 0 || b == kCtrlD || b == ' ' || b == '\t' || b == kCr || b == kLf || b == 0x0C;
}

uint32_t Be32(std::span<const uint8_t> b, std::size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// Reads four bytes, which the caller must know are there. Widening before the shift keeps a top
// byte of 0x80 or more out of an int's sign bit.
uint32_t Le32(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
           (uint32_t{b[at + 3]} << 24);
}

// The size is tested first, so that memcmp never reads past a short span.
bool Is(std::span<const uint8_t> b, std::string_view text) {
    return b.size() >= text.size() && std::memcmp(b.data(), text.data(), text.size()) == 0;
}

} // namespace

// With 100 bytes already fed, a Read that returns 20 puts m_end at 120; if CR LF follow and then
// another byte, m_cut is 122. Once set, the cut is returned unchanged and later bytes are not
// counted.
std::optional<std::size_t> FileFramer::Feed(std::span<const uint8_t> bytes) {
    if (m_cut)
        return m_cut;
    // Starting at the piece's end keeps the trailing scan below from running while the file still
    // goes on.
    std::size_t at = bytes.size();
    if (!m_end) {
        if (const std::optional<std::size_t> end = Read(bytes)) {
            m_end = m_fed + *end;
            at = *end;
        }
    } else {
        at = 0;
    }
    for (; at < bytes.size(); ++at) {
        if (!Trails(bytes[at])) {
            m_cut = m_fed + at;
            break;
        }
    }
    // Added last, because m_end and m_cut above need the count as it stood before this piece.
    m_fed += bytes.size();
    return m_cut;
}

// Each turn passes over the step's skip, then ends or gathers the next part. Either may run out of
// bytes midway; m_step and m_part then hold the progress for the next call.
std::optional<std::size_t> ChunkedFileFramer::Read(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    for (;;) {
        // A part of no bytes would call Next without taking anything from the stream, so it counts
        // as lost. Being lost is kept in m_step and lasts.
        if (m_step.lost || (m_step.gather == 0 && !m_step.end)) {
            m_step.lost = true;
            return std::nullopt;
        }
        const std::size_t skip = std::min(m_step.skip, bytes.size() - at);
        m_step.skip -= skip;
        at += skip;
        if (m_step.skip > 0)
            return std::nullopt;
        // Tested after the skip, so that EndAfter(4) ends the file behind those four bytes, and
        // EndAfter(0) right here.
        if (m_step.end)
            return at;
        const std::size_t take = std::min(m_step.gather - m_part.size(), bytes.size() - at);
        m_part.insert(m_part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (m_part.size() < m_step.gather)
            return std::nullopt;
        // The part is a view of m_part, which is cleared next, so a Next that needs the bytes
        // later must copy them, as BmpFramer does.
        m_step = Next(m_part);
        m_part.clear();
    }
}

ChunkedFileFramer::Step PngFramer::Next(std::span<const uint8_t> part) {
    if (!m_signed) {
        m_signed = true;
        return IsPng(part) ? Gather(8) : Lost();
    }
    // A chunk: its length, its type, then its data and CRC.
    const uint32_t length = Be32(part, 0);
    if (length > 0x7FFFFFFFu)
        return Lost();
    if (Is(part.subspan(4), "IEND"))
        return EndAfter(std::size_t{length} + 4);
    // An IHDR of length 13 passes over 17 bytes, its data and the CRC, and then gathers the next
    // chunk's length and type.
    return Gather(8, std::size_t{length} + 4);
}

ChunkedFileFramer::Step GifFramer::Next(std::span<const uint8_t> part) {
    // The size of a colour table in bytes, three for each entry: flags 0x87 give 3 << 8 = 768, and
    // without the top bit there is no table.
    const auto colourTable = [](uint8_t flags) -> std::size_t {
        return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0;
    };
    switch (m_stage) {
    case Stage::Header:
        if (!IsGif(part))
            return Lost();
        m_stage = Stage::Block;
        return Gather(1, colourTable(part[10]));
    case Stage::Block:
        if (part[0] == 0x3B) // the trailer
            return EndAfter(0);
        if (part[0] == 0x21) { // an extension: its label, then sub-blocks
            m_stage = Stage::SubBlock;
            // Passes over the label and gathers the first sub-block's length byte.
            return Gather(1, 1);
        }
        if (part[0] == 0x2C) { // an image
            m_stage = Stage::Descriptor;
            return Gather(9);
        }
        return Lost();
    case Stage::Descriptor:
        // Its colour table and LZW code size, then sub-blocks.
        m_stage = Stage::SubBlock;
        return Gather(1, colourTable(part[8]) + 1);
    case Stage::SubBlock:
        // A length of 0 closes the chain, and the byte after it opens a new block. Otherwise the
        // length is what to pass over before the next length byte.
        if (part[0] == 0) {
            m_stage = Stage::Block;
            return Gather(1);
        }
        return Gather(1, part[0]);
    }
    return Lost();
}

// Gathers twice: 18 bytes, which reach through the info header's size field, then the rest of that
// header. With a size of 40 the second part is 14 + 40 - 18 = 36 bytes. Both are kept in m_header,
// since BmpFileEnd is given the file from its first byte.
ChunkedFileFramer::Step BmpFramer::Next(std::span<const uint8_t> part) {
    const bool first = m_header.empty();
    m_header.insert(m_header.end(), part.begin(), part.end());
    if (first) {
        if (!IsBmp(m_header))
            return Lost();
        // The info header, whole.
        return Gather(14 + Le32(m_header, 14) - m_header.size());
    }
    const std::optional<uint64_t> end = BmpFileEnd(m_header);
    // An end inside the bytes already taken would wrap the unsigned subtraction below.
    if (!end || *end < m_header.size())
        return Lost();
    return EndAfter(static_cast<std::size_t>(*end - m_header.size()));
}

std::optional<std::size_t> TiffFramer::Read(std::span<const uint8_t> bytes) {
    if (m_lost)
        return std::nullopt;
    const std::size_t before = m_file.size();
    m_file.insert(m_file.end(), bytes.begin(), bytes.end());
    // The signature is judged once four bytes are here; a shorter start just waits.
    if (m_file.size() >= 4 && !IsTiff(m_file)) {
        m_lost = true;
        m_file = {};
        return std::nullopt;
    }
    const std::optional<std::size_t> length = TiffLength(m_file);
    if (!length)
        return std::nullopt;
    m_file.clear();
    m_file.shrink_to_fit();
    // With 100 bytes held before and a length of 130, the file ends 30 bytes into this piece. A
    // length already passed gives 0, the start of the piece.
    return *length > before ? *length - before : 0;
}

// Counts decoded row bytes down to zero without storing them, after gathering the header that
// gives their number. The rows count as one stretch, so a run may cross from one to the next.
std::optional<std::size_t> PcxFramer::Read(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    if (m_lost)
        return std::nullopt;
    if (m_header.size() < kPcxHeaderBytes) {
        const std::size_t take = std::min(kPcxHeaderBytes - m_header.size(), bytes.size());
        m_header.insert(m_header.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(take));
        at = take;
        if (m_header.size() < kPcxHeaderBytes)
            return std::nullopt;
        const std::optional<PcxExtent> layout = ReadPcxExtent(m_header);
        if (!layout) {
            m_lost = true;
            return std::nullopt;
        }
        m_rowBytes = layout->rowBytes;
        m_runLength = layout->runLength;
        m_paletteMayFollow = layout->palette256;
    }
    while (!m_rowsDone && at < bytes.size()) {
        const uint8_t b = bytes[at++];
        // Tested before the run mark, since a run's value may itself have its top two bits set.
        // The bytes 0xC5 0xFF are one run of 5 and take 5 off m_rowBytes.
        if (m_runPending) {
            m_runPending = false;
            // A run longer than what is left stops at zero instead of wrapping.
            m_rowBytes -= std::min<uint64_t>(m_rowBytes, m_runCount);
        } else if (m_runLength && (b & 0xC0) == 0xC0) {
            m_runCount = b & 0x3Fu;
            m_runPending = true;
            continue;
        } else {
            --m_rowBytes;
        }
        if (m_rowBytes == 0) {
            m_rowsDone = true;
            if (!m_paletteMayFollow)
                return at;
            m_waitMark = true;
        }
    }
    // The mark may only come with the next piece; until then m_waitMark makes Ended true, as the
    // file may be complete.
    if (m_waitMark) {
        if (at >= bytes.size())
            return std::nullopt;
        m_waitMark = false;
        // Any other byte is not the file's, so the end lies before it and Feed judges it.
        if (bytes[at] != kPcxPaletteMark)
            return at;
        ++at;
        // The mark counts as one of the palette's bytes and has been passed.
        m_paletteLeft = kPcxPaletteBytes - 1;
    }
    if (m_paletteLeft > 0) {
        const std::size_t take = std::min(m_paletteLeft, bytes.size() - at);
        m_paletteLeft -= take;
        at += take;
        if (m_paletteLeft == 0)
            return at;
    }
    return std::nullopt;
}

namespace {

bool Blank(uint8_t b) {
    return b == ' ' || b == '\t';
}

// The line is the comment `key`, alone or followed by its colon or a blank.
bool Keyword(std::string_view line, std::string_view key) {
    return line.starts_with(key) &&
           (line.size() == key.size() || line[key.size()] == ':' || Blank(line[key.size()]));
}

// The comments that open and close an embedded document or a part that may
// hold one.
constexpr std::string_view kNests[] = {"Document", "Resource", "Font", "File", "ProcSet"};

bool NestKeyword(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix))
        return false;
    const std::string_view rest = line.substr(prefix.size());
    return std::any_of(std::begin(kNests), std::end(kNests),
                       [&](std::string_view nest) { return Keyword(rest, nest); });
}

// The words after a comment's colon.
std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the line and hold only while it is unchanged. "%%BeginData: 1024
    // Binary Bytes" gives "1024", "Binary" and "Bytes"; a line without a colon gives none.
    std::vector<std::string_view> words;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return words;
    std::string_view rest = line.substr(colon + 1);
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return words;
}

// from_chars leaves value alone when it fails, so a word that is no number, or one too large,
// gives 0.
uint64_t Number(std::string_view word) {
    uint64_t value = 0;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

constexpr std::size_t kLineKept = 64;
constexpr std::string_view kEof = "%%EOF";

} // namespace

std::optional<std::size_t> PostScriptFramer::ReadBinaryHeader(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    if (m_header.size() < 30) {
        const std::size_t take = std::min(30 - m_header.size(), bytes.size());
        m_header.insert(m_header.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(take));
        at = take;
        if (m_header.size() < 30)
            return std::nullopt;
        // The PostScript, Metafile and TIFF sections: offset and length.
        uint64_t end = 30;
        // The file ends at the furthest end of a section that has a length. Sections of 1000 bytes
        // at 30 and 200 at 1030 give 1230, so 1200 are left after the header. The sum is taken in
        // 64 bits and cannot wrap.
        for (std::size_t field = 4; field < 28; field += 8)
            if (Le32(m_header, field + 4) != 0)
                end = std::max<uint64_t>(end, uint64_t{Le32(m_header, field)} +
                                                  Le32(m_header, field + 4));
        m_binaryLeft = end - 30;
    }
    const std::size_t take =
        static_cast<std::size_t>(std::min<uint64_t>(m_binaryLeft, bytes.size() - at));
    m_binaryLeft -= take;
    at += take;
    return m_binaryLeft == 0 ? std::optional<std::size_t>(at) : std::nullopt;
}

bool PostScriptFramer::LineEnded() {
    const std::string_view line = m_line;
    const bool eof = m_eofLine;
    m_eofLine = false;
    if (eof)
        return true;
    if (NestKeyword(line, "%%Begin")) {
        ++m_depth;
    } else if (NestKeyword(line, "%%End")) {
        // Held at zero, because a stray closing comment would otherwise keep the depth from being
        // 0 at the file's own "%%EOF".
        m_depth = std::max(0, m_depth - 1);
    } else if (Keyword(line, "%%BeginBinary")) {
        const std::vector<std::string_view> words = Words(line);
        m_pendingBytes = words.empty() ? 0 : Number(words[0]);
    } else if (Keyword(line, "%%BeginData")) {
        // Its count is of bytes, or of lines when its third word says so.
        const std::vector<std::string_view> words = Words(line);
        // "%%BeginData: 10 Hex Lines" announces ten lines; with fewer than three words the count
        // is of bytes.
        const uint64_t count = words.empty() ? 0 : Number(words[0]);
        (words.size() >= 3 && words[2] == "Lines" ? m_pendingLines : m_pendingBytes) = count;
    }
    m_line.clear();
    return false;
}

std::optional<std::size_t> PostScriptFramer::Read(std::span<const uint8_t> bytes) {
    if (m_start == Start::Unknown && !bytes.empty())
        m_start = bytes[0] == 0xC5 ? Start::Binary : Start::Text;
    if (m_start == Start::Binary)
        return ReadBinaryHeader(bytes);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (m_skipBytes > 0) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<uint64_t>(m_skipBytes, bytes.size() - at));
            m_skipBytes -= take;
            // One less than was taken, as the loop's own step adds the last.
            at += take - 1;
            continue;
        }
        const uint8_t b = bytes[at];
        // CR LF is one line end, even when split between pieces. Otherwise the LF would be taken
        // as the first byte of announced data or counted as a line more.
        const bool lineFeedOfCr = m_afterCr && b == kLf;
        m_afterCr = false;
        if (lineFeedOfCr)
            continue;
        // Announced data begins after its comment's line end.
        if (m_pendingBytes > 0 || m_pendingLines > 0) {
            m_skipBytes = m_pendingBytes;
            m_skipLines = m_pendingLines;
            m_pendingBytes = m_pendingLines = 0;
            if (m_skipBytes > 0) {
                // Steps back so that this byte is read again as the first of the skipped ones. At
                // 0 the index wraps and the loop's step brings it back to 0.
                --at;
                continue;
            }
        }
        const bool lineEnd = b == kCr || b == kLf;
        if (m_skipLines > 0) {
            if (lineEnd) {
                --m_skipLines;
                m_afterCr = b == kCr;
            }
            continue;
        }
        // A Ctrl-D before any content does not end the file, and one inside announced data never
        // gets here.
        if (b == kCtrlD && m_content)
            return at + 1;
        if (lineEnd) {
            m_afterCr = b == kCr;
            if (LineEnded())
                return at + 1;
            continue;
        }
        if (!Blank(b) && b != 0 && b != kCtrlD)
            m_content = true;
        if (m_line.size() < kLineKept) {
            m_line.push_back(static_cast<char>(b));
            // Turns true when the line is exactly "%%EOF" and stays so while blanks follow.
            // "%%EOFx" makes it false for the rest of the line, since the length no longer
            // matches.
            m_eofLine = m_depth == 0 && std::string_view(m_line).starts_with(kEof) &&
                        (m_line.size() == kEof.size() || (m_eofLine && Blank(b)));
        } else if (!Blank(b)) {
            // The line is no longer kept at this length, but a byte that is not blank still undoes
            // the match.
            m_eofLine = false;
        }
    }
    return std::nullopt;
}
