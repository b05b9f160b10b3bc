#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The screen raster: rows of bytes, row after row, all rows RowBytes() long.
// Byte c of row r holds pixels 8c..8c+7; the most significant bit is the
// leftmost pixel; a set bit is black.
//
// It starts, and starts again on Clear(), as the classic 500 rows of 100
// bytes, all clear, which is all the classic decoder ever writes. The
// extended decoder grows it as a print needs (Reserve), up to kMaxRows rows
// of kMaxRowBytes bytes: memory stays under that cap whatever a stream
// says, and a small print keeps a small store.
class RasterStore {
public:
    static constexpr int kClassicRows = 500;
    static constexpr int kClassicRowBytes = 100;
    static constexpr int kMaxRows = 8192;
    static constexpr int kMaxRowBytes = 1024;
    static constexpr int kMaxWidth = kMaxRowBytes * 8; // 8192 pixels

    RasterStore();

    int Rows() const { return m_rows; }
    int RowBytes() const { return m_rowBytes; }
    // The bytes in use, for the memory bound.
    std::size_t Bytes() const { return m_bytes.size(); }

    // Row r, RowBytes() long; r must be below Rows().
    std::span<uint8_t> operator[](std::size_t r) {
        return {m_bytes.data() + r * Stride(), Stride()};
    }
    std::span<const uint8_t> operator[](std::size_t r) const {
        return {m_bytes.data() + r * Stride(), Stride()};
    }
    uint8_t* Row(int r) { return m_bytes.data() + static_cast<std::size_t>(r) * Stride(); }
    const uint8_t* Row(int r) const {
        return m_bytes.data() + static_cast<std::size_t>(r) * Stride();
    }
    // Pixel (x, y), false outside the store.
    bool Black(int x, int y) const;

    // Grows the store, new bytes clear and the rows kept, so that at least
    // `rows` rows of `rowBytes` bytes fit, each capped at its maximum. Grows
    // by at least half again, so a print that grows row by row moves its
    // bytes only a few times.
    void Reserve(int rows, int rowBytes);
    // Back to the classic 500 x 100, all clear, releasing what a big print
    // took.
    void Clear();

    bool operator==(const RasterStore& other) const = default;

private:
    std::size_t Stride() const { return static_cast<std::size_t>(m_rowBytes); }

    std::vector<uint8_t> m_bytes;
    int m_rows = kClassicRows;
    int m_rowBytes = kClassicRowBytes;
};
