#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A monochrome picture, row after row, 8 pixels a byte with the most
// significant bit leftmost, a set bit black: the layout of a printer raster.
class Bitmap {
public:
    Bitmap(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int RowBytes() const { return m_rowBytes; }
    const uint8_t* Row(int y) const { return m_bits.data() + y * m_rowBytes; }

    // Drawing; everything outside the picture is clipped.
    void Set(int x, int y);
    void Line(int x0, int y0, int x1, int y1);
    void Rect(int x0, int y0, int x1, int y1);
    // Every step-th pixel of a horizontal or vertical line.
    void DottedHLine(int x0, int x1, int y, int step);
    void DottedVLine(int x, int y0, int y1, int step);
    // Every black pixel of other (of the same size) made black here too.
    void Add(const Bitmap& other);
    // Text in the 5 x 7 font, 6 pixels a character, top left at (x, y).
    void Text(int x, int y, std::string_view text);
    // The width Text needs for text.
    static int TextWidth(std::string_view text) { return static_cast<int>(text.size()) * 6; }

private:
    int m_width, m_height, m_rowBytes;
    std::vector<uint8_t> m_bits;
};
