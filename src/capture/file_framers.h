#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/print_framer.h"

// Frames the files instruments send in place of printer data, by what each
// file's own structure says of its length: it ends at its last byte. What
// follows the file and stays with it is what a line adds around a file:
// NUL, Ctrl-D, white space and line and form feeds. The first other byte
// begins the next print. A file whose structure turns out not to say where
// it ends (a broken header, a chunk no file has) never ends by its content:
// the quiet time ends it.
class FileFramer : public PrintFramer {
public:
    std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) final;
    bool Ended() const override { return m_end.has_value() && !m_cut; }
    bool HoldsPrint() const override { return true; }

    // Where the file ends, counted from its first byte, once read.
    std::optional<std::size_t> FileEnd() const { return m_end; }

protected:
    // Reads the next bytes of the file. Returns where in bytes the file
    // ends (one past its last byte) when it ends in them, nullopt while all
    // of them are the file's.
    virtual std::optional<std::size_t> Read(std::span<const uint8_t> bytes) = 0;

private:
    std::size_t m_fed = 0;
    std::optional<std::size_t> m_end;
    std::optional<std::size_t> m_cut;
};

// A file read as a chain of parts of known size: the framer gathers a part
// (a header, a chunk's length), passes over the bytes it says to skip (the
// data), and gathers the next part, until a part says the file ends.
class ChunkedFileFramer : public FileFramer {
protected:
    // What comes after a part: bytes to pass over, then either the size
    // of the next part to gather or the file's end. `lost` says the file's
    // structure no longer says where it ends.
    struct Step {
        std::size_t skip = 0;
        std::size_t gather = 0;
        bool end = false;
        bool lost = false;
    };
    static Step Gather(std::size_t n, std::size_t skip = 0) { return {skip, n, false, false}; }
    static Step EndAfter(std::size_t skip) { return {skip, 0, true, false}; }
    static Step Lost() { return {0, 0, false, true}; }

    explicit ChunkedFileFramer(std::size_t firstPart) : m_step(Gather(firstPart)) {}

    // The part gathered; says what comes next.
    virtual Step Next(std::span<const uint8_t> part) = 0;

private:
    std::optional<std::size_t> Read(std::span<const uint8_t> bytes) final;

    Step m_step;
    std::vector<uint8_t> m_part;
};

// PNG: its chunks, up to and with IEND.
class PngFramer : public ChunkedFileFramer {
public:
    PngFramer() : ChunkedFileFramer(8) {}

private:
    Step Next(std::span<const uint8_t> part) override;
    bool m_signed = false;
};

// GIF: its header and colour table, then its blocks (extensions and images,
// each a chain of sub-blocks) up to the trailer (0x3B).
class GifFramer : public ChunkedFileFramer {
public:
    GifFramer() : ChunkedFileFramer(13) {}

private:
    enum class Stage : uint8_t { Header, Block, Descriptor, SubBlock };
    Step Next(std::span<const uint8_t> part) override;
    Stage m_stage = Stage::Header;
};

// BMP: the pixel data's end, from the info header (the file header's size
// is not trusted: instruments write it wrong), and an embedded colour
// profile that may come after the pixels.
class BmpFramer : public ChunkedFileFramer {
public:
    BmpFramer() : ChunkedFileFramer(18) {}

private:
    Step Next(std::span<const uint8_t> part) override;
    std::vector<uint8_t> m_header;
};

// TIFF: its directories may lie anywhere and point back at data already
// passed, so the file is kept as it comes and measured again as it grows:
// it ends at the furthest byte its directories, their values and its strips
// or tiles reach.
class TiffFramer : public FileFramer {
private:
    std::optional<std::size_t> Read(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> m_file;
    bool m_lost = false;
};

// PCX: the header, then run-length coded rows of the size the header gives
// (a run may go on into the next row), then for 256 colours the palette,
// when the byte after the rows is its mark.
class PcxFramer : public FileFramer {
public:
    // The rows have come and the palette's mark may follow.
    bool Ended() const override { return FileFramer::Ended() || m_waitMark; }

private:
    std::optional<std::size_t> Read(std::span<const uint8_t> bytes) override;

    std::vector<uint8_t> m_header;
    bool m_lost = false;
    bool m_runLength = false;
    bool m_paletteMayFollow = false;
    uint64_t m_rowBytes = 0; // still to come
    bool m_runPending = false;
    unsigned m_runCount = 0;
    bool m_rowsDone = false;
    bool m_waitMark = false;
    std::size_t m_paletteLeft = 0;
};

// PostScript and EPS. A binary EPS header says where each of its sections
// ends. Text PostScript ends at the line "%%EOF", or at a Ctrl-D (a job's
// end on a printer line). A "%%EOF" inside an embedded document (between
// %%BeginDocument and %%EndDocument, and the like for resources, fonts,
// files and procedure sets) belongs to it, and the bytes a %%BeginBinary or
// %%BeginData comment announces are passed over unread.
class PostScriptFramer : public FileFramer {
public:
    // "%%EOF" has come on a line that has not ended yet.
    bool Ended() const override { return FileFramer::Ended() || m_eofLine; }

private:
    std::optional<std::size_t> Read(std::span<const uint8_t> bytes) override;
    std::optional<std::size_t> ReadBinaryHeader(std::span<const uint8_t> bytes);
    // The line in hand has ended; true when it ends the file.
    bool LineEnded();

    enum class Start : uint8_t { Unknown, Binary, Text };
    Start m_start = Start::Unknown;
    std::vector<uint8_t> m_header;
    uint64_t m_binaryLeft = 0; // of a binary header's sections
    bool m_content = false;    // a byte of PostScript has come
    std::string m_line;        // the start of the line in hand
    bool m_afterCr = false;    // the last byte was a CR
    int m_depth = 0;           // embedded documents open
    uint64_t m_skipBytes = 0;  // announced data still to pass
    uint64_t m_skipLines = 0;
    uint64_t m_pendingBytes = 0; // announced, to pass once the line ends
    uint64_t m_pendingLines = 0;
    bool m_eofLine = false;
};
