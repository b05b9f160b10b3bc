#include "present/png_writer.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

void PutBigEndian32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

Bytes Header(const MonoPicture& mono) {
    Bytes ihdr;
    PutBigEndian32(ihdr, static_cast<uint32_t>(mono.width));
    PutBigEndian32(ihdr, static_cast<uint32_t>(mono.height));
    ihdr.insert(ihdr.end(), {1, 3, 0, 0, 0}); // 1 bit, palette, deflate, no filter, no interlace
    return ihdr;
}

Bytes Palette(const MonoPicture& mono) {
    Bytes plte;
    for (const uint32_t rgb : mono.colours)
        plte.insert(plte.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb)});
    return plte;
}

// The rows as PNG wants them: a filter byte (none) and the row's bits,
// most significant bit leftmost as in the picture.
Bytes RawRows(const MonoPicture& mono) {
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(mono.height) * (mono.stride + 1));
    for (int y = 0; y < mono.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), mono.Row(y), mono.Row(y) + mono.stride);
    }
    return raw;
}

bool Deflate(const Bytes& raw, Bytes& out) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    out.resize(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

} // namespace

bool EncodeMonoPng(const MonoPicture& mono, Bytes& png, std::string& error) {
    if (mono.IsNull()) {
        error = "the picture is empty";
        return false;
    }
    Bytes idat;
    if (!Deflate(RawRows(mono), idat)) {
        error = "zlib could not compress the picture";
        return false;
    }
    png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", Header(mono));
    PutChunk(png, "PLTE", Palette(mono));
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return true;
}
