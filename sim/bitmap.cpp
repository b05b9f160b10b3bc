/*
 * Drawing calls all end in Set, which clips and turns a pixel position into a bit of m_bits; only
 * Add works on whole bytes. Pixels are only ever turned black, so the order of drawing doesn't
 * matter.
 */
#include "bitmap.h"

#include <cstdlib>

#include "font5x7.h"

// Rows are padded to whole bytes: a width of 10 takes 2 bytes.
Bitmap::Bitmap(int width, int height)
    : m_width(width), m_height(height), m_rowBytes((width + 7) / 8),
      m_bits(static_cast<std::size_t>(m_rowBytes) * height, 0) {}

void Bitmap::Set(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    // For x = 10 this is byte 1 of the row, mask 0x80 >> 2 = 0x20.
    m_bits[static_cast<std::size_t>(y * m_rowBytes + x / 8)] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
}

void Bitmap::Line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
        Set(x0, y0);
        if (x0 == x1 && y0 == y1)
            return;
        // Doubled once, before err changes, so both tests judge the same point and a step can be
        // diagonal. From (0, 0) to (3, 1) the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Bitmap::Rect(int x0, int y0, int x1, int y1) {
    Line(x0, y0, x1, y0);
    Line(x1, y0, x1, y1);
    Line(x1, y1, x0, y1);
    Line(x0, y1, x0, y0);
}

void Bitmap::DottedHLine(int x0, int x1, int y, int step) {
    // The step must be positive, or the loop wouldn't end.
    for (int x = x0; x <= x1; x += step)
        Set(x, y);
}

void Bitmap::DottedVLine(int x, int y0, int y1, int step) {
    for (int y = y0; y <= y1; y += step)
        Set(x, y);
}

void Bitmap::Text(int x, int y, std::string_view text) {
    for (char c : text) {
        const Glyph& glyph = GlyphFor(c);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col))
                    Set(x + col, y + row);
        // Five columns of glyph and one blank between characters.
        x += 6;
    }
}

void Bitmap::Add(const Bitmap& other) {
    // Bytes are paired by index, so rows line up only when both pictures have the same row length.
    for (std::size_t i = 0; i < m_bits.size() && i < other.m_bits.size(); ++i)
        m_bits[i] |= other.m_bits[i];
}
