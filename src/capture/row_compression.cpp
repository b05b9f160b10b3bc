/*
 * Each of the four row modes has a decoder and an encoder, picked from two tables by mode number.
 * Decoders write through a RowSink, which bounds the output and tracks the row's length, while
 * encoders build a new vector. Only the delta pair reads the seed, and both sides must hold the
 * same seed for a row to come back.
 */
#include "capture/row_compression.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a decompressed row is written: out, and the row's length so far,
// never past out's end.
class RowSink {
public:
    explicit RowSink(std::span<uint8_t> out) : m_out(out) {}

    std::size_t Length() const { return m_length; }

    void Append(const uint8_t* bytes, std::size_t n) {
        // The length never exceeds the output size, so this subtraction cannot wrap; whatever does
        // not fit is dropped.
        n = std::min(n, m_out.size() - m_length);
        std::copy_n(bytes, n, m_out.data() + m_length);
        m_length += n;
    }
    void Repeat(uint8_t byte, std::size_t n) {
        n = std::min(n, m_out.size() - m_length);
        std::memset(m_out.data() + m_length, byte, n);
        m_length += n;
    }
    // Byte at index at, the row growing to it with clear bytes in a gap.
    void Put(std::size_t at, uint8_t byte) {
        if (at >= m_out.size())
            return;
        // Writing below the current length replaces a byte and leaves the length alone. With
        // length 3, a put at 6 clears bytes 3 to 5 and makes the length 7.
        if (at >= m_length) {
            std::memset(m_out.data() + m_length, 0, at - m_length);
            m_length = at + 1;
        }
        m_out[at] = byte;
    }

private:
    std::span<uint8_t> m_out;
    std::size_t m_length = 0;
};

using Bytes = std::span<const uint8_t>;

void DecodeRaw(Bytes data, Bytes, RowSink& sink) {
    sink.Append(data.data(), data.size());
}

void DecodeRunLength(Bytes data, Bytes, RowSink& sink) {
    // Needing both bytes of a pair skips a lone last byte. Count 0 still gives one copy, and 255
    // gives 256.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        sink.Repeat(data[i + 1], std::size_t{data[i]} + 1);
}

void DecodePackBits(Bytes data, Bytes, RowSink& sink) {
    std::size_t i = 0;
    while (i < data.size()) {
        // The sign selects the kind of group: 0x02 copies the next three bytes, while 0xFE is -2
        // and repeats the next byte three times.
        const int control = static_cast<int8_t>(data[i++]);
        if (control >= 0) {
            // A literal group cut short by the end of the data yields just the bytes that came.
            const std::size_t n = std::min<std::size_t>(control + 1, data.size() - i);
            sink.Append(data.data() + i, n);
            i += n;
        } else if (control != -128 && i < data.size()) {
            sink.Repeat(data[i++], static_cast<std::size_t>(1 - control));
        }
    }
}

void DecodeDelta(Bytes data, Bytes seed, RowSink& sink) {
    // The row starts at the seed's length, so commands that stay inside it change bytes but not
    // the length.
    sink.Append(seed.data(), seed.size());
    std::size_t i = 0;
    std::size_t at = 0; // the byte after the previous replacement
    while (i < data.size()) {
        const uint8_t command = data[i++];
        const std::size_t count = (command >> 5) + 1;
        std::size_t offset = command & 31;
        // An offset of exactly 31 still needs a following byte, 0, because 31 in the command
        // always announces more. Data ending inside the offset leaves the row as built so far.
        if (offset == 31) {
            uint8_t more = 255;
            while (more == 255) {
                if (i == data.size())
                    return;
                more = data[i++];
                offset += more;
            }
        }
        at += offset;
        for (std::size_t k = 0; k < count && i < data.size(); ++k)
            sink.Put(at++, data[i++]);
    }
}

using RowDecoder = void (*)(Bytes, Bytes, RowSink&);
// Indexed by mode number, so the order here and in kEncoders must follow the modes 0 to 3.
constexpr RowDecoder kDecoders[kRowModeCount] = {DecodeRaw, DecodeRunLength, DecodePackBits,
                                                 DecodeDelta};

std::vector<uint8_t> EncodeRaw(Bytes row, Bytes) {
    return {row.begin(), row.end()};
}

// The length of the run of equal bytes starting at i, at most limit.
std::size_t RunAt(Bytes row, std::size_t i, std::size_t limit) {
    std::size_t n = 1;
    while (i + n < row.size() && n < limit && row[i + n] == row[i])
        ++n;
    return n;
}

std::vector<uint8_t> EncodeRunLength(Bytes row, Bytes) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < row.size();) {
        // The limit of 256 keeps n - 1 within one byte; a longer run is split into further pairs.
        const std::size_t n = RunAt(row, i, 256);
        out.push_back(static_cast<uint8_t>(n - 1));
        out.push_back(row[i]);
        i += n;
    }
    return out;
}

// Runs of three or more equal bytes are repeats; everything else goes in
// literal groups of up to 128 bytes.
std::vector<uint8_t> EncodePackBits(Bytes row, Bytes) {
    std::vector<uint8_t> out;
    std::size_t i = 0;
    while (i < row.size()) {
        const std::size_t run = RunAt(row, i, 128);
        if (run >= 3) {
            // Runs of 3 to 128 become -2 to -127, so the value -128, which decodes to nothing, is
            // not produced.
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t end = i;
        // The literal group stops where a run of three begins, leaving that run for the next pass,
        // or at 128 bytes, the most a control byte can announce.
        while (end < row.size() && end - i < 128 && RunAt(row, end, 3) < 3)
            ++end;
        end = std::max(end, i + 1);
        out.push_back(static_cast<uint8_t>(end - i - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

// Replaces every byte that differs from the seed, in groups of up to 8
// neighbours. Past the seed's end only set bytes and the last one are sent
// (the gap comes back clear); past the row's end the seed's set bytes are
// cleared.
std::vector<uint8_t> EncodeDelta(Bytes row, Bytes seed) {
    // Covering the longer of the two lets a short row clear the seed's remaining bytes.
    const std::size_t length = std::max(row.size(), seed.size());
    auto target = [&](std::size_t i) -> uint8_t { return i < row.size() ? row[i] : 0; };
    auto differs = [&](std::size_t i) {
        // Clear bytes past the seed can be skipped because the decoder fills gaps with zeros, but
        // the last one must be sent or the row would come back too short.
        if (i >= seed.size())
            return target(i) != 0 || i + 1 == length;
        return target(i) != seed[i];
    };
    std::vector<uint8_t> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < length;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        std::size_t count = 1;
        // The count has three bits in the command, stored as count - 1, hence at most 8.
        while (count < 8 && i + count < length && differs(i + count))
            ++count;
        const std::size_t offset = i - at;
        out.push_back(static_cast<uint8_t>((count - 1) << 5 | std::min<std::size_t>(offset, 31)));
        if (offset >= 31) {
            // An offset of 300 puts 31 in the command and leaves 269, sent as 255 and 14. A
            // remainder of 255 is sent as 255 and 0, since only a byte below 255 ends the offset.
            std::size_t rest = offset - 31;
            for (; rest >= 255; rest -= 255)
                out.push_back(255);
            out.push_back(static_cast<uint8_t>(rest));
        }
        for (std::size_t k = 0; k < count; ++k)
            out.push_back(target(i + k));
        i += count;
        at = i;
    }
    return out;
}

using RowEncoder = std::vector<uint8_t> (*)(Bytes, Bytes);
constexpr RowEncoder kEncoders[kRowModeCount] = {EncodeRaw, EncodeRunLength, EncodePackBits,
                                                 EncodeDelta};

} // namespace

std::size_t DecompressRow(int mode, std::span<const uint8_t> data, std::span<const uint8_t> seed,
                          std::span<uint8_t> out) {
    // The mode indexes the table directly, so an unknown one has to stop here; it gives length 0.
    if (!IsKnownRowMode(mode))
        return 0;
    RowSink sink(out);
    kDecoders[mode](data, seed, sink);
    return sink.Length();
}

std::vector<uint8_t> CompressRow(int mode, std::span<const uint8_t> row,
                                 std::span<const uint8_t> seed) {
    if (!IsKnownRowMode(mode))
        return {};
    return kEncoders[mode](row, seed);
}
