/*
 * Encodes pictures as whole PNG files in memory. The encoders share one course: the rows are
 * compressed first, so that a zlib failure returns before any file is built, and then the chunks
 * are put together in the order PNG asks for, with header and palette ahead of the data and IEND
 * last. EncodeDotsPng chooses the form for a dot picture: 1 bit a pixel without colour, a palette
 * when one can be made, else true colour.
 */
#include "present/png_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

#include "present/dot_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its numbers high byte first: 0x01020304 goes out as 01 02 03 04.
void PutBigEndian32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    // The length counts the data alone, while the CRC below starts at the type and leaves the
    // length out.
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    // Kept as an offset because the insertions may move the vector's storage, which would leave a
    // pointer dangling.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

constexpr uint8_t kPaletteColours = 3;
constexpr uint8_t kTrueColour = 2;

// The 13 bytes of IHDR. bits is the size of one palette index, or of one colour channel in true
// colour.
Bytes Header(int width, int height, uint8_t bits, uint8_t colourType = kPaletteColours) {
    Bytes ihdr;
    PutBigEndian32(ihdr, static_cast<uint32_t>(width));
    PutBigEndian32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {bits, colourType, 0, 0, 0}); // deflate, no filter, no interlace
    return ihdr;
}

// Three bytes a colour from 0xRRGGBB, the top byte dropped. A pixel's value is its colour's place
// in this list, so the order must be kept.
template <typename Colours> Bytes Palette(const Colours& colours) {
    Bytes plte;
    for (const uint32_t rgb : colours)
        plte.insert(plte.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb)});
    return plte;
}

// The pHYs chunk of a picture whose dots are square at a known dpi: PNG
// states a resolution in pixels a metre.
void PutResolution(Bytes& out, Dpi dpi) {
    if (!dpi.Known() || dpi.horizontal != dpi.vertical)
        return;
    // An inch is 0.0254 m: 300 dpi is 11811.02 and is stored as 11811.
    const auto perMetre = static_cast<uint32_t>(std::lround(dpi.horizontal / 0.0254));
    Bytes phys;
    PutBigEndian32(phys, perMetre);
    PutBigEndian32(phys, perMetre);
    phys.push_back(1); // the unit is the metre
    PutChunk(out, "pHYs", phys);
}

constexpr const char* kDeflateFailed = "zlib could not compress the picture";

// The rows as PNG wants them, each a filter byte (none) and the row's
// bytes, compressed as one zlib stream as they are read: no copy of the
// picture is made, and the output grows only by what it holds.
class RowDeflater {
public:
    RowDeflater(int level, int strategy) {
        // MAX_WBITS as a positive number asks for the zlib header and checksum that PNG requires
        // around the data.
        m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, MAX_WBITS, 8, strategy) == Z_OK;
    }
    ~RowDeflater() { deflateEnd(&m_stream); }
    // zlib's inner state points back at its z_stream, so a copy would share that state and free it
    // twice.
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    void Row(const uint8_t* bytes, std::size_t size) {
        static const uint8_t kNoFilter = 0;
        Put(&kNoFilter, 1, Z_NO_FLUSH);
        Put(bytes, size, Z_NO_FLUSH);
    }
    // The whole stream, or nothing when zlib failed.
    std::optional<Bytes> Finish() {
        Put(nullptr, 0, Z_FINISH);
        if (!m_ok)
            return std::nullopt;
        // The result is moved out, so Finish may be called once, after the last row.
        return std::move(m_out);
    }

private:
    // Feeds bytes to zlib and collects what it gives. After a failure it does nothing, so callers
    // can go on adding rows and learn of it from Finish.
    void Put(const uint8_t* bytes, std::size_t size, int flush) {
        m_stream.next_in = const_cast<Bytef*>(bytes); // zlib's API is not const-correct
        m_stream.avail_in = static_cast<uInt>(size);
        while (m_ok) {
            m_stream.next_out = m_chunk;
            m_stream.avail_out = sizeof m_chunk;
            const int result = deflate(&m_stream, flush);
            // Z_BUF_ERROR is let through: it just says that no progress was possible, and the test
            // below ends the loop.
            if (result == Z_STREAM_ERROR) {
                m_ok = false;
                return;
            }
            m_out.insert(m_out.end(), m_chunk, m_chunk + (sizeof m_chunk - m_stream.avail_out));
            // A full chunk may mean that more output is waiting, so the loop goes round again even
            // when the input is used up. Finishing goes on until zlib reports the stream's end.
            if (flush == Z_FINISH ? result == Z_STREAM_END
                                  : m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return;
        }
    }

    // Zeroed, so that zlib takes its default allocators and deflateEnd finds no state to free if
    // the start failed.
    z_stream m_stream{};
    bool m_ok = false;
    uint8_t m_chunk[64 * 1024];
    Bytes m_out;
};

// One text chunk a known entry: tEXt holds Latin-1, so text beyond ASCII
// (UTF-8) goes into an uncompressed iTXt.
void PutTextChunks(Bytes& out, const PictureInfo& info) {
    for (const auto& [keyword, text] : PictureTextEntries(info)) {
        // One byte of 0x80 or more sends the whole text to iTXt. The cast matters where char is
        // signed, as such bytes would be negative and pass for ASCII.
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        Bytes data(keyword.begin(), keyword.end());
        // In both chunk types a zero byte ends the keyword.
        data.push_back(0);
        if (!ascii)
            data.insert(data.end(), {0, 0, 0, 0}); // not compressed, no language, no translation
        data.insert(data.end(), text.begin(), text.end());
        PutChunk(out, ascii ? "tEXt" : "iTXt", data);
    }
}

// An RGB picture as 8-bit true colour.
tl::expected<Bytes, std::string> EncodeRgbPng(const DotPicture& picture, const PictureInfo& info) {
    const auto width = static_cast<std::size_t>(picture.width);
    RowDeflater deflater(Z_BEST_SPEED, Z_DEFAULT_STRATEGY);
    Bytes row(3 * width);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* pixels = picture.RgbRow(y);
        for (std::size_t x = 0; x < width; ++x) {
            // 0xRRGGBB to bytes in the order red, green, blue: 0xFF8000 becomes FF 80 00.
            row[3 * x] = static_cast<uint8_t>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(pixels[x]);
        }
        deflater.Row(row.data(), row.size());
    }
    const std::optional<Bytes> idat = deflater.Finish();
    if (!idat)
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(picture.width, picture.height, 8, kTrueColour));
    PutResolution(png, picture.dpi);
    PutTextChunks(png, info);
    PutChunk(png, "IDAT", *idat);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

tl::expected<Bytes, std::string> EncodeMonoPng(const MonoPicture& mono, const PictureInfo& info) {
    if (mono.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    RowDeflater deflater(Z_DEFAULT_COMPRESSION, Z_DEFAULT_STRATEGY);
    // Rows go out as stored, so stride must be just what PNG expects at 1 bit a pixel: 2 bytes for
    // a width of 10. Padding beyond that would shift the rows after it.
    for (int y = 0; y < mono.height; ++y)
        deflater.Row(mono.Row(y), mono.stride);
    const std::optional<Bytes> idat = deflater.Finish();
    if (!idat)
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(mono.width, mono.height, 1));
    // A 0 bit shows the first colour, a 1 bit the second.
    PutChunk(png, "PLTE", Palette(mono.colours));
    PutResolution(png, mono.dpi);
    PutTextChunks(png, info);
    PutChunk(png, "IDAT", *idat);
    PutChunk(png, "IEND", {});
    return png;
}

tl::expected<Bytes, std::string> EncodePalettePng(const PalettePicture& picture,
                                                  const PictureInfo& info) {
    if (!picture.IsValid())
        return tl::unexpected<std::string>(
            "the picture is empty or its pixels do not match its size");
    const auto width = static_cast<std::size_t>(picture.width);
    // Z_RLE looks just for runs of one repeated byte, which is quick and suits rows of equal
    // indices.
    RowDeflater deflater(Z_BEST_SPEED, Z_RLE);
    // One byte a pixel with no padding between rows, so row y starts at width * y.
    for (int y = 0; y < picture.height; ++y)
        deflater.Row(picture.indices.data() + width * static_cast<std::size_t>(y), width);
    const std::optional<Bytes> idat = deflater.Finish();
    if (!idat)
        return tl::unexpected<std::string>(kDeflateFailed);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(picture.width, picture.height, 8));
    PutChunk(png, "PLTE", Palette(picture.palette));
    PutResolution(png, picture.dpi);
    PutTextChunks(png, info);
    PutChunk(png, "IDAT", *idat);
    PutChunk(png, "IEND", {});
    return png;
}

tl::expected<Bytes, std::string> EncodeDotsPng(const DotPicture& picture, const PictureInfo& info) {
    // Checked here for all three forms, as EncodeRgbPng has no check of its own.
    if (picture.IsNull())
        return tl::unexpected<std::string>("the picture is empty");
    if (!picture.IsColour())
        return EncodeMonoPng(MonoFromDots(picture), info);
    // No palette means the picture cannot be held as one, and it goes out in true colour.
    if (const std::optional<PalettePicture> palette = PaletteFromDots(picture))
        return EncodePalettePng(*palette, info);
    return EncodeRgbPng(picture, info);
}
