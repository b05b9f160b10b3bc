#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Reads the command streams of the Epson printer family, one command at a
// time: ESC/P for 9-pin and 24-pin printers, ESC/P2 with its raster graphics,
// and the Seiko DPU thermal printers, which speak a small Epson-like set.
// Each command is taken whole, its parameters and its data, so graphics data
// is never read as commands. Two-byte counts are little-endian.
//
// The dialect only changes how much data some commands carry: the bytes a
// column of ESC * takes (1, 3 or 6 by its mode on Epson printers, 2 on a
// DPU), and the shape of ESC & (user-defined characters).
enum class EpsonDialect : uint8_t { Pins9, Pins24, Dpu };

struct EpsonCommand {
    enum class Kind : uint8_t {
        Text,    // a printable character (code)
        Control, // a control byte (CR, LF, FF, VT, ...; code)
        Escape,  // ESC code [params] [data], or ESC ( code nL nH data
        End,     // no bytes left
    };

    Kind kind = Kind::End;
    uint8_t code = 0;
    bool paren = false; // ESC ( code: the body is `data`
    // The command is one the dialect defines, with sound parameters (an
    // ESC * mode it knows, an ESC . compression it knows).
    bool known = true;
    // The stream ended inside the command: params or data are short.
    bool cut = false;
    std::span<const uint8_t> params; // the fixed bytes after the letter
    std::span<const uint8_t> data;   // graphics data, or the ESC ( body
    std::size_t at = 0;              // the offset of its first byte

    // A two-byte little-endian value of params from index i (0 past the end).
    unsigned Word(std::size_t i) const {
        return (i < params.size() ? params[i] : 0u) +
               256u * (i + 1 < params.size() ? params[i + 1] : 0u);
    }
    unsigned Byte(std::size_t i) const { return i < params.size() ? params[i] : 0u; }
};

inline constexpr uint8_t kEpsonEsc = 0x1B;

// A bit-image mode of ESC * (and of ESC K/L/Y/Z, which print in modes 0 to
// 3 unless ESC ? says otherwise): dots per inch across and down, bytes and
// dots a column. The 8-dot modes print 60 dots an inch down on a 24-pin
// printer and 72 on a 9-pin one, which has only those.
struct EpsonImageMode {
    unsigned mode;
    int across;
    int down;
    unsigned bytes;
    unsigned dots;
};

// The mode's entry, or null for a mode the dialect does not have (the
// DPU's are not Epson modes).
const EpsonImageMode* FindEpsonImageMode(unsigned mode, EpsonDialect dialect);

// The bytes a column of ESC * mode m takes in the dialect (2 on a DPU), 0
// for a mode it does not know.
unsigned EpsonColumnBytes(unsigned mode, EpsonDialect dialect);

// The bytes of raster data ESC . with compression c carries for m rows of n
// dots, starting at data: all of them for raw rows (c = 0), the run-length
// runs that make m * ceil(n/8) bytes for c = 1. Stops at the end of data.
std::size_t EpsonRasterLength(unsigned compression, unsigned rows, unsigned dots,
                              std::span<const uint8_t> data);

// Expands ESC . 1 run-length data into out (m * ceil(n/8) bytes): a counter
// byte 0..127 is followed by counter+1 bytes as they are, a counter 128..255
// by one byte repeated 257 - counter times. Runs may cross row ends. Returns
// the bytes written; what the data leaves out stays as out held it.
std::size_t ExpandEpsonRuns(std::span<const uint8_t> data, std::span<uint8_t> out);

// Which printer of the family a stream is for, from its first commands: none
// when an escape sequence no Epson printer knows comes before any graphics
// (a PCL stream, say), no graphics come in the first kEpsonScanBytes, or the
// bytes end inside a first ESC ^ whose columns so far do not tell.
// - Dpu: the first bit image is an ESC ^ whose columns use bits of their
//   second byte other than the top one (an Epson 9-pin ESC ^ uses only that
//   one), or an ESC * in mode 17, which no Epson printer has.
// - Escp2: ESC ( G (graphics mode) or a raster block (ESC .) comes first.
// - Escp: another bit image (ESC K/L/Y/Z, ESC * in an Epson mode, ESC ^).
enum class EpsonKind : uint8_t { None, Escp, Escp2, Dpu };
inline constexpr std::size_t kEpsonScanBytes = 64 * 1024;
EpsonKind ClassifyEpson(std::span<const uint8_t> bytes);

class EpsonReader {
public:
    EpsonReader(std::span<const uint8_t> bytes, EpsonDialect dialect)
        : m_bytes(bytes), m_dialect(dialect) {}

    EpsonCommand Next();
    // Passes over the bytes before the next ESC (text and control bytes).
    void SkipToEscape();
    std::size_t Offset() const { return m_at; }
    bool AtEnd() const { return m_at >= m_bytes.size(); }

private:
    EpsonCommand Escape(std::size_t start);
    EpsonCommand Paren(std::size_t start);
    // Takes count parameter bytes into command.params.
    bool TakeParams(EpsonCommand& command, std::size_t count);
    void TakeData(EpsonCommand& command, std::size_t count);
    // ESC B, ESC D, ESC b: a list of bytes ended by NUL (at most limit).
    void TakeList(EpsonCommand& command, std::size_t skip, std::size_t limit);
    void TakeUserCharacters(EpsonCommand& command);

    std::span<const uint8_t> m_bytes;
    EpsonDialect m_dialect;
    std::size_t m_at = 0;
};
