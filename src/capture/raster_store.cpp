#include "capture/raster_store.h"

#include <algorithm>
#include <cstring>

namespace {

// The size to grow to: what is needed, at least half again the old size,
// at most the cap.
int GrownSize(int now, int needed, int cap) {
    return std::min(cap, std::max(needed, now + now / 2));
}

} // namespace

RasterStore::RasterStore() : m_bytes(std::size_t{kClassicRows} * kClassicRowBytes, 0) {}

bool RasterStore::Black(int x, int y) const {
    if (x < 0 || y < 0 || y >= m_rows || x / 8 >= m_rowBytes)
        return false;
    return (Row(y)[x / 8] >> (7 - x % 8)) & 1;
}

void RasterStore::Reserve(int rows, int rowBytes) {
    rows = std::min(rows, kMaxRows);
    rowBytes = std::min(rowBytes, kMaxRowBytes);
    if (rowBytes > m_rowBytes) {
        // Wider rows: each row moves to its place in the new layout.
        const int newRowBytes = GrownSize(m_rowBytes, rowBytes, kMaxRowBytes);
        std::vector<uint8_t> wider(static_cast<std::size_t>(m_rows) * newRowBytes, 0);
        for (int r = 0; r < m_rows; ++r)
            std::memcpy(wider.data() + static_cast<std::size_t>(r) * newRowBytes, Row(r), Stride());
        m_bytes = std::move(wider);
        m_rowBytes = newRowBytes;
    }
    if (rows > m_rows) {
        m_rows = GrownSize(m_rows, rows, kMaxRows);
        m_bytes.resize(static_cast<std::size_t>(m_rows) * Stride(), 0);
    }
}

void RasterStore::Clear() {
    *this = RasterStore();
}
