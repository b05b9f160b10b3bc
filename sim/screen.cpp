/*
 * Draws the simulated display for a print number and encodes a bitmap as a PCL raster stream.
 * DrawScreenLayers puts trace and marker in bitmaps of their own and merges them into the full
 * picture; the peak that DrawTrace returns places the marker and fills its read-out, so the trace
 * has to come first. RasterStream works on a finished bitmap: a raw single-plane picture takes a
 * short path, others are split by plane and compressed row by row.
 */
#include "screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "capture/row_compression.h"

namespace {

// The graticule: 10 x 8 divisions of 50 x 40 pixels, 10 dB a division.
constexpr int kGridX = 56, kGridY = 44, kDivW = 50, kDivH = 40, kDivsX = 10, kDivsY = 8;
// The grid ends at x = 56 + 500 = 556 and y = 44 + 320 = 364.
constexpr int kGridRight = kGridX + kDivsX * kDivW, kGridBottom = kGridY + kDivsY * kDivH;
constexpr double kDbPerDiv = 10.0;
constexpr double kCenterGHz = 1.5, kSpanMHz = 200.0;

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 0 dB is the top line and lower levels go down: -25 dB gives 44 + 2.5 * 40 = 144. Levels above 0
// or below -80 dB are held at the frame.
int DbToY(double db) {
    const double y = kGridY + (-db / kDbPerDiv) * kDivH;
    return std::clamp(static_cast<int>(std::lround(y)), kGridY, kGridBottom);
}

void DrawGraticule(Bitmap& b) {
    b.Rect(kGridX, kGridY, kGridRight, kGridBottom);
    for (int i = 1; i < kDivsX; ++i)
        b.DottedVLine(kGridX + i * kDivW, kGridY, kGridBottom, 4);
    for (int i = 1; i < kDivsY; ++i)
        b.DottedHLine(kGridX, kGridRight, kGridY + i * kDivH, 4);
    for (int i = 0; i <= kDivsY; ++i) {
        // Negating the integer i, not the product, makes the top label "0" and not "-0". The label
        // for i = 3 is "-30", set to end 6 pixels left of the frame.
        const std::string label = Format("%.0f", -i * kDbPerDiv);
        b.Text(kGridX - 6 - Bitmap::TextWidth(label), kGridY + i * kDivH - 3, label);
    }
}

// x counts columns from the grid's left edge, not the screen's; users add kGridX.
struct Peak {
    int x;
    double db;
};

// The trace as levels (see TraceLevels), drawn column by column. Returns
// the peak for the marker.
Peak DrawTrace(Bitmap& b, int printNumber) {
    const std::vector<double> levels = TraceLevels(printNumber);
    // Starts below the levels expected, so the first one becomes the peak.
    Peak peak{0, -1000};
    int lastY = -1;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int x = static_cast<int>(i);
        const int y = DbToY(levels[i]);
        // The first column has no predecessor to join and only sets lastY.
        if (lastY >= 0)
            b.Line(kGridX + x - 1, lastY, kGridX + x, y);
        lastY = y;
        // The strict comparison keeps the leftmost of equal peaks.
        if (levels[i] > peak.db)
            peak = {x, levels[i]};
    }
    return peak;
}

void DrawMarker(Bitmap& b, const Peak& peak) {
    // Starts 4 pixels above the trace. The rows shrink from x-3..x+3 to a single point as they go
    // up, with the digit over them.
    const int x = kGridX + peak.x, y = DbToY(peak.db) - 4;
    for (int r = 0; r < 4; ++r)
        b.Line(x - 3 + r, y - 3 - r, x + 3 - r, y - 3 - r);
    b.Text(x - 2, y - 16, "1");
}

void DrawAnnotations(Bitmap& b, int printNumber, const Peak& peak) {
    // The grid's middle column, 250, is the centre frequency. A peak at column 300 gives 1.5 + 50
    // / 500 * 200 / 1000 = 1.52 GHz.
    const double markerGHz = kCenterGHz + (peak.x - (kGridRight - kGridX) / 2.0) /
                                              (kGridRight - kGridX) * kSpanMHz / 1000.0;
    b.Text(kGridX, 8, "HP 8563E  ZORVIK-SIM");
    char number4[16];
    std::snprintf(number4, sizeof number4, "%04d", printNumber);
    const std::string number = std::string("PRINT #") + number4;
    b.Text(kGridRight - Bitmap::TextWidth(number), 8, number);
    b.Text(kGridX, 24, "REF .0 DBM  ATTEN 10 DB  10 DB/");
    const std::string marker =
        "MKR " + Format("%.4f GHZ", markerGHz) + " " + Format("%.1f DBM", peak.db);
    b.Text(kGridRight - Bitmap::TextWidth(marker), 24, marker);
    b.Text(kGridX, kGridBottom + 10, "CENTER " + Format("%.3f GHZ", kCenterGHz));
    const std::string span = "SPAN " + Format("%.1f MHZ", kSpanMHz);
    b.Text(kGridRight - Bitmap::TextWidth(span), kGridBottom + 10, span);
    b.Text(kGridX, kGridBottom + 24, "RBW 1.0 MHZ   VBW 1.0 MHZ   SWP 50 MS");
}

} // namespace

Bitmap DrawScreen(int printNumber) {
    return DrawScreenLayers(printNumber).all;
}

ScreenLayers DrawScreenLayers(int printNumber) {
    ScreenLayers s{Bitmap(kScreenWidth, kScreenHeight), Bitmap(kScreenWidth, kScreenHeight),
                   Bitmap(kScreenWidth, kScreenHeight)};
    Bitmap& b = s.all;
    b.Rect(2, 1, kScreenWidth - 3, kScreenHeight - 2);
    DrawGraticule(b);
    // Trace and marker are drawn only in their own layers and reach the full picture through Add.
    const Peak peak = DrawTrace(s.trace, printNumber);
    DrawMarker(s.marker, peak);
    b.Add(s.trace);
    b.Add(s.marker);
    DrawAnnotations(b, printNumber, peak);
    return s;
}

namespace {

void Append(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Plane p of a row: the pixels whose place along the row and down the
// picture falls to it, so every plane carries some of each line.
std::vector<uint8_t> PlaneOfRow(const uint8_t* row, int rowBytes, int y, int p, int planes) {
    std::vector<uint8_t> plane(row, row + rowBytes);
    for (int i = 0; i < rowBytes; ++i) {
        uint8_t mask = 0;
        // Bit 0 is the leftmost pixel, 0x80. With three planes, plane 0 keeps pixels 0, 3, 6 of
        // row 0 and 2, 5, 8 of row 1. Each pixel matches exactly one p, so no ink is lost or sent
        // twice; with one plane the mask is 0xFF.
        for (int bit = 0; bit < 8; ++bit)
            if ((i * 8 + bit + y) % planes == p)
                mask |= static_cast<uint8_t>(0x80 >> bit);
        plane[static_cast<std::size_t>(i)] &= mask;
    }
    return plane;
}

} // namespace

std::vector<uint8_t> RasterStream(const Bitmap& picture, RasterFormat format) {
    std::vector<uint8_t> out;
    // The plane count goes out before raster start and the mode after it; the defaults send
    // neither.
    if (format.planes > 1)
        Append(out, "\x1b*r-" + std::to_string(format.planes) + "U");
    Append(out, "\x1b*rA");
    if (format.compress != 0)
        Append(out, "\x1b*b" + std::to_string(format.compress) + "M");
    if (format.compress == 0 && format.planes == 1) {
        // The plain stream, as the instrument always printed.
        const std::string row = "\x1b*b" + std::to_string(picture.RowBytes()) + "W";
        out.reserve(out.size() +
                    static_cast<std::size_t>(picture.Height()) *
                        (row.size() + static_cast<std::size_t>(picture.RowBytes())) +
                    1);
        for (int y = 0; y < picture.Height(); ++y) {
            Append(out, row);
            out.insert(out.end(), picture.Row(y), picture.Row(y) + picture.RowBytes());
        }
        out.push_back(0x0C);
        return out;
    }
    // One seed row per plane, empty at first: a row is compressed against the previous row of its
    // own plane, not against the plane sent just before it.
    std::vector<std::vector<uint8_t>> seeds(static_cast<std::size_t>(format.planes));
    for (int y = 0; y < picture.Height(); ++y) {
        for (int p = 0; p < format.planes; ++p) {
            std::vector<uint8_t> plane =
                PlaneOfRow(picture.Row(y), picture.RowBytes(), y, p, format.planes);
            std::vector<uint8_t>& seed = seeds[static_cast<std::size_t>(p)];
            const std::vector<uint8_t> sent = CompressRow(format.compress, plane, seed);
            // W ends the pixel row, so three planes go as V, V, W. The count before the letter is
            // the compressed length.
            const char letter = p + 1 < format.planes ? 'V' : 'W';
            Append(out, "\x1b*b" + std::to_string(sent.size()) + letter);
            out.insert(out.end(), sent.begin(), sent.end());
            // Kept uncompressed, and replaced only after CompressRow has used the old seed.
            seed = std::move(plane);
        }
    }
    out.push_back(0x0C);
    return out;
}

std::vector<uint8_t> PrintBytes(int printNumber, RasterFormat format) {
    return RasterStream(DrawScreen(printNumber), format);
}
