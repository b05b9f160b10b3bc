#include "capture/extended_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "capture/row_compression.h"
#include "capture/stream_cursor.h"

namespace {

using namespace StreamCursor;

constexpr std::size_t kMaxRows = RasterStore::kMaxRows;
constexpr std::size_t kMaxRowBytes = RasterStore::kMaxRowBytes;

// After ESC*b (or after an `m` or `y` of the same group): reads a number
// up to one of the group's command letters, ignoring any other byte, and
// returns the letter, or 0 when the stream ends first. The value is capped
// at 2^31 - 1 as the row count is.
uint8_t ReadParameter(Cursor& c, uint32_t& value) {
    uint64_t v = 0;
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        const unsigned digit = b - unsigned{'0'};
        if (digit <= 9) {
            if (v <= kCountLimit) [[likely]]
                v = v * 10 + digit;
            continue;
        }
        switch (b) {
        case 'W':
        case 'V':
        case 'M':
        case 'm':
        case 'Y':
        case 'y':
            value = static_cast<uint32_t>(std::min<uint64_t>(v, kCountLimit));
            return b;
        default:
            break;
        }
    }
    return 0;
}

// A plane's previous row: a view of the stream for a raw row, else of the
// plane's own buffer.
struct Seed {
    std::vector<uint8_t> own;
    std::span<const uint8_t> row;
};

class ExtendedDecoder {
public:
    ExtendedDecoder(std::span<const uint8_t> stream, RasterState state)
        : m_c{stream.data(), stream.data() + stream.size()}, m_state(state),
          m_cleanFrom(static_cast<std::size_t>(state.screen.Rows())) {}

    ExtendedDecodeResult Run();

private:
    bool Group();
    void Row(uint32_t count);
    void RawRows(uint32_t count);
    void Plane(uint32_t count, bool last);
    void Offset(uint32_t count);
    void RasterStart();
    void ForgetSeeds();
    uint8_t* StoreRow(std::size_t bytes);
    void ClearRows(std::size_t from, std::size_t to);

    Cursor m_c;
    RasterState m_state;
    std::size_t m_row = 0;
    int m_mode = 0;
    int m_plane = 0;           // planes of the current row so far
    std::size_t m_longest = 0; // the longest row since the last raster start
    std::size_t m_cleanFrom;   // store rows from here on are known clear
    int m_unknownMode = -1;
    std::array<Seed, kMaxSeedPlanes> m_seeds;
    std::vector<uint8_t> m_scratch;
};

ExtendedDecodeResult ExtendedDecoder::Run() {
    for (;;) {
        uint32_t count = 0;
        if (QuickRowHeader(m_c, count)) {
            Row(count);
            continue;
        }
        if (!SkipText(m_c, m_state.newPage) || !SkipPast(m_c, '*'))
            break;
        const uint8_t kind = SkipToKind(m_c);
        if (kind == 'r') {
            if (!SkipPast(m_c, 'A'))
                break;
            RasterStart();
            continue;
        }
        if (kind != 'b' || !Group())
            break;
    }
    const std::size_t shown = std::min(m_row, kMaxRows);
    if (shown > m_state.rows)
        m_state.rows = static_cast<uint32_t>(shown);
    return {m_unknownMode};
}

// One ESC*b group: `m` and `y` go on reading it, the other letters end it.
// False when the stream ends inside it.
bool ExtendedDecoder::Group() {
    for (;;) {
        uint32_t value = 0;
        switch (ReadParameter(m_c, value)) {
        case 0:
            return false;
        case 'W':
            Row(value);
            return true;
        case 'V':
            Plane(value, false);
            return true;
        case 'M':
            m_mode = static_cast<int>(value);
            return true;
        case 'm':
            m_mode = static_cast<int>(value);
            break;
        case 'Y':
            Offset(value);
            return true;
        default: // 'y'
            Offset(value);
            break;
        }
    }
}

void ExtendedDecoder::Row(uint32_t count) {
    if (m_mode == 0 && m_plane == 0)
        RawRows(count);
    else
        Plane(count, true);
}

// The store row for the current row, grown to hold bytes; nullptr past the
// rows' cap.
uint8_t* ExtendedDecoder::StoreRow(std::size_t bytes) {
    if (m_row >= kMaxRows)
        return nullptr;
    RasterStore& screen = m_state.screen;
    if (m_row >= static_cast<std::size_t>(screen.Rows()) ||
        bytes > static_cast<std::size_t>(screen.RowBytes()))
        screen.Reserve(static_cast<int>(m_row + 1), static_cast<int>(bytes));
    m_cleanFrom = std::max(m_cleanFrom, m_row + 1);
    return screen.Row(static_cast<int>(m_row));
}

// Raw rows, one after another as long as the next command is a plain
// row: their bytes as they come, the rest of each row kept. This is the
// path nearly every print takes, so the loop keeps the store's layout in
// locals and sets the width, the seed (the stream's bytes themselves) and
// the longest row once, from the rows it went through.
void ExtendedDecoder::RawRows(uint32_t count) {
    RasterStore& screen = m_state.screen;
    std::size_t stride = static_cast<std::size_t>(screen.RowBytes());
    std::size_t storeRows = static_cast<std::size_t>(screen.Rows());
    uint8_t* base = screen.Row(0);
    std::size_t row = m_row, longest = m_longest, kept = 0;
    const uint8_t* bytes = nullptr;
    uint32_t lastCount = 0;
    do {
        const std::size_t take = std::min<std::size_t>(count, m_c.Left());
        kept = std::min(take, kMaxRowBytes);
        if (row < kMaxRows) {
            if (row >= storeRows || kept > stride) [[unlikely]] {
                screen.Reserve(static_cast<int>(row + 1), static_cast<int>(kept));
                stride = static_cast<std::size_t>(screen.RowBytes());
                storeRows = static_cast<std::size_t>(screen.Rows());
                base = screen.Row(0);
            }
            CopyRow(base + row * stride, m_c.pos, kept);
        }
        bytes = m_c.pos;
        longest = std::max(longest, kept);
        lastCount = count;
        m_c.pos += take;
        ++row;
    } while (QuickRowHeader(m_c, count));

    m_state.width = static_cast<int32_t>(lastCount * 8u);
    m_seeds[0].row = {bytes, kept};
    m_longest = longest;
    m_cleanFrom = std::max(m_cleanFrom, std::min(row, kMaxRows));
    m_row = row;
}

// One plane of the current row (the last one on W): decompressed into the
// plane's seed, then copied into the store row (the first plane, clearing
// the rest of the row) or ORed onto it.
void ExtendedDecoder::Plane(uint32_t count, bool last) {
    const std::size_t take = std::min<std::size_t>(count, m_c.Left());
    const std::span<const uint8_t> data{m_c.pos, take};
    m_c.pos += take;

    Seed& seed = m_seeds[static_cast<std::size_t>(std::min(m_plane, kMaxSeedPlanes - 1))];
    std::size_t length = 0;
    if (IsKnownRowMode(m_mode)) {
        m_scratch.resize(kMaxRowBytes);
        length = DecompressRow(m_mode, data, seed.row, m_scratch);
        std::swap(m_scratch, seed.own);
        seed.row = {seed.own.data(), length};
    } else {
        if (m_unknownMode < 0)
            m_unknownMode = m_mode;
        seed.row = {};
    }
    m_longest = std::max(m_longest, length);

    if (uint8_t* row = StoreRow(length)) {
        const std::size_t rowBytes = static_cast<std::size_t>(m_state.screen.RowBytes());
        if (m_plane == 0) {
            std::copy_n(seed.row.data(), length, row);
            std::memset(row + length, 0, rowBytes - length);
        } else {
            for (std::size_t i = 0; i < length; ++i)
                row[i] |= seed.row[i];
        }
    }
    ++m_plane;
    if (last) {
        m_state.width = static_cast<int32_t>(m_longest * 8);
        m_plane = 0;
        ++m_row;
    }
}

// The row index moves on by count; the rows passed over are cleared (the
// store grows to hold them, up to its cap).
void ExtendedDecoder::Offset(uint32_t count) {
    const std::size_t end = m_row + count;
    ClearRows(m_row, std::min(end, kMaxRows));
    m_row = end;
    m_plane = 0;
    ForgetSeeds();
}

void ExtendedDecoder::ClearRows(std::size_t from, std::size_t to) {
    if (from >= to)
        return;
    RasterStore& screen = m_state.screen;
    if (to > static_cast<std::size_t>(screen.Rows()))
        screen.Reserve(static_cast<int>(to), 0);
    // Rows past m_cleanFrom are clear already; skipping them keeps a stream
    // of offsets from clearing the same rows again and again.
    const std::size_t dirtyEnd = std::min(to, m_cleanFrom);
    if (from < dirtyEnd)
        std::memset(screen.Row(static_cast<int>(from)), 0,
                    (dirtyEnd - from) * static_cast<std::size_t>(screen.RowBytes()));
    if (to >= m_cleanFrom)
        m_cleanFrom = std::min(m_cleanFrom, from);
}

void ExtendedDecoder::RasterStart() {
    m_row = 0;
    m_plane = 0;
    m_longest = 0;
    m_state.newPage = true;
    ForgetSeeds();
}

void ExtendedDecoder::ForgetSeeds() {
    for (Seed& seed : m_seeds)
        seed.row = {};
}

} // namespace

ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state) {
    return ExtendedDecoder(stream, state).Run();
}
