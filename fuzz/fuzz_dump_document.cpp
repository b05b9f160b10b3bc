// libFuzzer target: a saved dump, from the capture buffer to the picture.
// The input is the capture buffer. Saving it writes the count prefix and
// the bytes through a real file; opening that file gives back exactly the
// prefix and the bytes, which decode into the raster whose picture the
// view and the export draw. Checked beyond "does not crash":
//  - the count prefix is 2 bytes below 65535 and FF FF plus 4 bytes up to
//    4 GiB, and reads back as the count (also for counts taken from the
//    input's first 8 bytes, so the long form and the refusal past 4 GiB
//    are reached without inputs of that size);
//  - save then open loses and adds nothing;
//  - the view's picture and the exported one, whole and classic, have the
//    documented sizes and clear padding bits; the whole picture shows
//    raster column c at x = c, the classic one column c at x = c - 1 for
//    the drawn 575 columns, background beyond.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/exception.h"
#include "capture/extended_decoder.h"
#include "present/dump_document.h"
#include "present/mono_picture.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The count the prefix holds, read as an opener that knows the format would.
std::size_t ReadCountPrefix(const std::vector<uint8_t>& p) {
    if (p.size() == 2)
        return p[0] | std::size_t{p[1]} << 8;
    Check(p.size() == 6 && p[0] == 0xFF && p[1] == 0xFF);
    return p[2] | std::size_t{p[3]} << 8 | std::size_t{p[4]} << 16 | std::size_t{p[5]} << 24;
}

void CheckPrefix(std::size_t n) {
    try {
        const std::vector<uint8_t> prefix = DumpCountPrefix(n);
        Check(n <= 0xFFFFFFFFu);
        Check(prefix.size() == (n < 0xFFFF ? 2u : 6u));
        Check(ReadCountPrefix(prefix) == n);
    } catch (const CException&) {
        Check(n > 0xFFFFFFFFu);
    }
}

// A folder of this process's own on a memory file system when there is
// one, removed when the process ends.
struct WorkFolder {
    std::string path;
    WorkFolder() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(base) + "/zorvik_fuzz_XXXXXX";
        Check(mkdtemp(path.data()) != nullptr);
    }
    ~WorkFolder() { std::filesystem::remove_all(path); }
};

bool Bit(const uint8_t* row, int x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// A picture drawn from the raster by its drawing rule. Pixel by pixel on
// the first and last rows and every 16th, which any fault of the drawing
// rules reaches, so that a full screen costs a fraction of a millisecond.
void CheckPicture(const MonoPicture& picture, const RasterStore& screen, int width, int rows,
                  bool classic) {
    Check(picture.width == width && picture.height == rows);
    Check(picture.stride == static_cast<std::size_t>(width + 7) / 8);
    Check(picture.bits.size() == picture.stride * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; y += (y < 2 || y + 3 > rows) ? 1 : std::min(16, rows - 2 - y)) {
        const uint8_t* row = picture.Row(y);
        for (int x = 0; x < static_cast<int>(picture.stride) * 8; ++x) {
            bool want = false;
            if (classic && x < width && x + 1 < kDrawnColumns)
                want = screen.Black(x + 1, y);
            if (!classic && x < width)
                want = screen.Black(x, y);
            Check(Bit(row, x) == want);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CheckPrefix(size);
    if (size >= 8) {
        uint64_t n;
        std::memcpy(&n, data, sizeof n);
        CheckPrefix(n);
        CheckPrefix(n & 0x1FFFFFFFFu); // around the 4 GiB limit more often
    }

    // Save, then open: the file holds the prefix and the bytes, no more.
    static const WorkFolder folder;
    const std::string path = folder.path + "/dump.dat";
    WriteDumpDocument(path, {data, size});
    const std::vector<uint8_t> opened = ReadDumpDocument(path);
    std::vector<uint8_t> saved = DumpCountPrefix(size);
    saved.insert(saved.end(), data, data + size);
    Check(opened == saved);

    // Opened into a fresh raster, as the first file opened, by the decoder
    // of each picture.
    for (const bool classic : {false, true}) {
        const auto screen = std::make_unique<RasterStore>();
        uint32_t rows = 0;
        int32_t width = 0;
        bool newPage = false;
        const RasterState state{*screen, rows, width, newPage};
        if (classic)
            DecodeRaster(opened, state);
        else
            DecodeRasterExtended(opened, state);
        Check(rows <= static_cast<uint32_t>(classic ? kScreenRows : screen->Rows()));
        Check(screen->Bytes() <= std::size_t{RasterStore::kMaxRows} * RasterStore::kMaxRowBytes);

        const RasterView raster{*screen, rows, width, classic};
        const bool empty = width <= 0 || rows == 0;
        const int maxWidth = classic ? kScreenMaxWidth : RasterStore::kMaxWidth;
        const int pictureWidth = empty ? 1 : std::min(width, maxWidth);
        const MonoPicture view = RenderScreenBits(raster);
        if (rows == 0)
            Check(view.IsNull() && view.bits.empty());
        else if (classic)
            CheckPicture(view, *screen, kDrawnColumns, static_cast<int>(rows), true);
        else if (empty)
            Check(view.width == 1 && view.height == 1 && view.bits == std::vector<uint8_t>{0});
        else
            CheckPicture(view, *screen, pictureWidth, static_cast<int>(rows), false);
        const MonoPicture picture = RenderPictureBits(raster);
        if (empty)
            Check(picture.width == 1 && picture.height == 1 &&
                  picture.bits == std::vector<uint8_t>{0});
        else
            CheckPicture(picture, *screen, pictureWidth, static_cast<int>(rows), classic);
    }
    return 0;
}
