#pragma once

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "core/zorvik_app.h"

namespace PresentFixture {

// A printer stream: raster start, rows of n bytes each, a form feed. Row r
// byte c holds a pattern that differs per row and column, with column 0
// (bit 7 of byte 0) set so the one-pixel shift shows.
inline QByteArray MakeStream(int rows, int n) {
    QByteArray s("\x1b*rA");
    for (int r = 0; r < rows; ++r) {
        s += "\x1b*b" + QByteArray::number(n) + "W";
        for (int c = 0; c < n; ++c)
            s += static_cast<char>(c == 0 ? 0x80 | r : (r * 7 + c * 13) & 0xFF);
    }
    s += '\x0c';
    return s;
}

inline void Decode(CZorvikApp& app, const QByteArray& stream) {
    app.m_Capture.assign(stream.begin(), stream.end());
    app.DecodeCapture();
}

// The drawing rule, written out pixel by pixel: picture x shows raster
// column x; in the classic picture it shows column x + 1 when that column is
// one of the 576 drawn ones.
inline bool ExpectedDark(const CZorvikApp& app, int x, int y) {
    const int c = app.m_bClassicPicture ? x + 1 : x;
    const int columns = app.m_bClassicPicture ? 576 : std::min(app.m_nWidth, 800);
    if (y >= 500 || y >= static_cast<int>(app.m_nRows) || c >= columns)
        return false;
    return (app.m_Screen[y][c / 8] >> (7 - c % 8)) & 1;
}

// Counts pixels of image (any format, read back from a file) that differ
// from the drawing rule; dark means a grey level below the middle.
inline int MismatchedPixels(const CZorvikApp& app, const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int wrong = 0;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            wrong += (gray.constScanLine(y)[x] < 128) != ExpectedDark(app, x, y);
    return wrong;
}

// Limits the size of files this process writes, so a write fails part
// way like on a full disk (the signal the kernel sends is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace PresentFixture
