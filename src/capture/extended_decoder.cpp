#include "capture/extended_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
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

// After ESC*r, ESC*t or ESC*v: reads a signed number up to the group's next
// letter, ignoring any other byte, and returns the letter, or 0 when the
// stream ends first.
uint8_t ReadLetter(Cursor& c, int64_t& value) {
    uint64_t v = 0;
    bool negative = false;
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        const unsigned digit = b - unsigned{'0'};
        if (digit <= 9) {
            if (v <= kCountLimit)
                v = v * 10 + digit;
        } else if (b == '-') {
            negative = true;
        } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            const auto magnitude = static_cast<int64_t>(std::min<uint64_t>(v, kCountLimit));
            value = negative ? -magnitude : magnitude;
            return b;
        }
    }
    return 0;
}

bool IsLower(uint8_t letter) {
    return letter >= 'a' && letter <= 'z';
}

// After ESC*: every byte up to the first group this decoder reads (b, r, t,
// v) is skipped; returns that byte, or 0 when the stream ends first.
uint8_t SkipToGroup(Cursor& c) {
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        if (b == 'b' || b == 'r' || b == 't' || b == 'v')
            return b;
    }
    return 0;
}

// The planes of a row in a colour space.
int PlaneCount(PclColourSpace space) {
    return space == PclColourSpace::Kcmy ? 4 : space == PclColourSpace::Black ? 1 : 3;
}

// The colour space of ESC*r#U's value, or nullopt for one not known.
std::optional<PclColourSpace> SpaceOf(int64_t value) {
    switch (value) {
    case 1:
        return PclColourSpace::Black;
    case 3:
        return PclColourSpace::Rgb;
    case -3:
        return PclColourSpace::Cmy;
    case -4:
        return PclColourSpace::Kcmy;
    default:
        return std::nullopt;
    }
}

// Configure Image Data (ESC*v#W): colour space (0 RGB, 1 CMY), pixel
// encoding (0 indexed by plane, 2 direct by plane), bits per index, bits per
// primary. Three planes by plane, one bit each, are the simple RGB or CMY
// spaces; anything else is kept as black. A byte that is an ASCII digit
// stands for the digit's value, as instruments send it.
PclColourSpace SpaceOfImageData(std::span<const uint8_t> data) {
    if (data.size() < 6)
        return PclColourSpace::Black;
    std::array<unsigned, 6> v{};
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = data[i] >= '0' && data[i] <= '9' ? data[i] - unsigned{'0'} : data[i];
    const bool indexed = v[1] == 0 && v[2] == 3;
    const bool direct = v[1] == 2 && v[3] == 1 && v[4] == 1 && v[5] == 1;
    if (v[0] > 1 || !(indexed || direct))
        return PclColourSpace::Black;
    return v[0] == 0 ? PclColourSpace::Rgb : PclColourSpace::Cmy;
}

// A plane's previous row: a view of the stream for a raw row, else of the
// plane's own buffer.
struct Seed {
    std::vector<uint8_t> own;
    std::span<const uint8_t> row;
};

class ExtendedDecoder {
public:
    ExtendedDecoder(std::span<const uint8_t> stream, RasterState state, PclColourPlanes* colour)
        : m_c{stream.data(), stream.data() + stream.size()}, m_state(state), m_colour(colour),
          m_cleanFrom(static_cast<std::size_t>(state.screen.Rows())) {}

    ExtendedDecodeResult Run();

private:
    bool Group();
    template <class Take> bool LetterGroup(Take take);
    bool RasterGroup();
    bool ResolutionGroup();
    bool ImageGroup();
    void Row(uint32_t count);
    void RawRows(uint32_t count);
    void Plane(uint32_t count, bool last);
    void Offset(uint32_t count);
    void RasterStart();
    void ForgetSeeds();
    uint8_t* StoreRow(std::size_t bytes);
    void ClearRows(std::size_t from, std::size_t to);
    void KeepPlane(std::span<const uint8_t> row);
    void ClearPlaneRows(int fromPlane, std::size_t from, std::size_t to);

    Cursor m_c;
    RasterState m_state;
    PclColourPlanes* m_colour;
    PclColourSpace m_space = PclColourSpace::Black;
    int m_resolution = 0;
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
        const uint8_t kind = SkipToGroup(m_c);
        const bool goesOn = (kind == 'b' && Group()) || (kind == 'r' && RasterGroup()) ||
                            (kind == 't' && ResolutionGroup()) || (kind == 'v' && ImageGroup());
        if (!goesOn)
            break;
    }
    const std::size_t shown = std::min(m_row, kMaxRows);
    if (shown > m_state.rows)
        m_state.rows = static_cast<uint32_t>(shown);
    if (m_colour)
        m_colour->space = m_space;
    return {m_unknownMode, m_resolution};
}

// One ESC*r, ESC*t or ESC*v group, each letter and its value handed to
// take; lower-case letters go on reading it, the other letters end it.
// False when the stream ends inside it.
template <class Take> bool ExtendedDecoder::LetterGroup(Take take) {
    for (;;) {
        int64_t value = 0;
        const uint8_t letter = ReadLetter(m_c, value);
        if (letter == 0)
            return false;
        take(letter, value);
        if (!IsLower(letter))
            return true;
    }
}

// ESC*r: A starts a raster, U chooses the colour space; B and C end a
// raster, which needs nothing here.
bool ExtendedDecoder::RasterGroup() {
    return LetterGroup([&](uint8_t letter, int64_t value) {
        if (letter == 'A')
            RasterStart();
        else if (const auto space = SpaceOf(value); letter == 'U' && space)
            m_space = *space;
    });
}

// ESC*t#R: the raster resolution.
bool ExtendedDecoder::ResolutionGroup() {
    return LetterGroup([&](uint8_t letter, int64_t value) {
        if (letter == 'R' && value > 0 && value <= 100000)
            m_resolution = static_cast<int>(value);
    });
}

// ESC*v#W carries # bytes of image data configuration.
bool ExtendedDecoder::ImageGroup() {
    return LetterGroup([&](uint8_t letter, int64_t value) {
        if (letter != 'W')
            return;
        const std::size_t take = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<int64_t>(value, 0)), m_c.Left());
        m_space = SpaceOfImageData({m_c.pos, take});
        m_c.pos += take;
    });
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
    if (m_mode == 0 && m_plane == 0 && m_space == PclColourSpace::Black)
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

    m_state.width =
        static_cast<int32_t>(std::min<uint64_t>(uint64_t{lastCount} * 8, RasterStore::kMaxWidth));
    ClearPlaneRows(0, m_row, row);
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
    // A row's first plane replaces whatever the kept planes held for that
    // row before (a raster begun again over rows already sent).
    if (m_plane == 0)
        ClearPlaneRows(0, m_row, m_row + 1);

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
    const bool colour = m_space != PclColourSpace::Black;
    if (m_colour && colour)
        KeepPlane(seed.row);
    ++m_plane;
    if (last) {
        // Planes the row did not send (all of them in black) are clear.
        ClearPlaneRows(colour ? m_plane : 0, m_row, m_row + 1);
        m_state.width = static_cast<int32_t>(m_longest * 8);
        m_plane = 0;
        ++m_row;
    }
}

// The current plane's row, kept in its own store (the planes past the colour
// space's count are not).
void ExtendedDecoder::KeepPlane(std::span<const uint8_t> row) {
    if (m_plane >= PlaneCount(m_space) || m_row >= kMaxRows)
        return;
    std::vector<RasterStore>& planes = m_colour->planes;
    if (planes.size() <= static_cast<std::size_t>(m_plane))
        planes.resize(static_cast<std::size_t>(m_plane) + 1);
    RasterStore& store = planes[static_cast<std::size_t>(m_plane)];
    if (m_row >= static_cast<std::size_t>(store.Rows()) ||
        row.size() > static_cast<std::size_t>(store.RowBytes()))
        store.Reserve(static_cast<int>(m_row + 1), static_cast<int>(row.size()));
    uint8_t* to = store.Row(static_cast<int>(m_row));
    std::copy(row.begin(), row.end(), to);
    std::memset(to + row.size(), 0, static_cast<std::size_t>(store.RowBytes()) - row.size());
}

// Rows from..to of the kept planes from fromPlane on are cleared.
void ExtendedDecoder::ClearPlaneRows(int fromPlane, std::size_t from, std::size_t to) {
    if (!m_colour)
        return;
    std::vector<RasterStore>& planes = m_colour->planes;
    for (std::size_t p = static_cast<std::size_t>(fromPlane); p < planes.size(); ++p) {
        const std::size_t end = std::min(to, static_cast<std::size_t>(planes[p].Rows()));
        if (from < end)
            std::memset(planes[p].Row(static_cast<int>(from)), 0,
                        (end - from) * static_cast<std::size_t>(planes[p].RowBytes()));
    }
}

// The row index moves on by count; the rows passed over are cleared (the
// store grows to hold them, up to its cap).
void ExtendedDecoder::Offset(uint32_t count) {
    const std::size_t end = m_row + count;
    ClearRows(m_row, std::min(end, kMaxRows));
    ClearPlaneRows(0, m_row, std::min(end, kMaxRows));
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

ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state,
                                          PclColourPlanes* colour) {
    return ExtendedDecoder(stream, state, colour).Run();
}
