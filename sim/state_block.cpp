/*
 * Builds and cuts out the length-prefixed blocks that hold the instrument's configuration. The
 * length field counts the body and its checksum but not the four bytes before them, and both
 * directions rely on that.
 */
#include "state_block.h"

#include <algorithm>
#include <string_view>

#include "state/crc.h"

namespace {

// The settings part of the default configuration: what a spectrum analyser
// would keep, one setting a line.
constexpr std::string_view kSettings = "CF +1.500000000E+09\r\n"
                                       "SP +2.000000E+08\r\n"
                                       "RL +0.00E+00\r\n"
                                       "AT +10\r\n"
                                       "RB +1.0E+06\r\n"
                                       "VB +1.0E+06\r\n"
                                       "ST +5.0E-02\r\n"
                                       "LG +10\r\n"
                                       "MKN +1.512E+09\r\n"
                                       "TITLE \x1bZORVIK-SIM\x1b\r\n";

void PutBigEndian16(uint8_t* out, unsigned value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value & 0xFF);
}

} // namespace

// A 3-byte body gives a 9-byte block: the length field holds 5, the body sits at offsets 4 to 6
// and the checksum at 7 and 8. The length has 16 bits, so the body can be at most 65533 bytes.
StateBlock MakeStateBlock(const std::vector<uint8_t>& body) {
    StateBlock block(body.size() + 6);
    block[0] = '#';
    block[1] = 'A';
    PutBigEndian16(&block[2], static_cast<unsigned>(body.size() + 2));
    std::copy(body.begin(), body.end(), block.begin() + 4);
    PutBigEndian16(&block[body.size() + 4], CalcCrc(body.data(), body.size()));
    return block;
}

StateBlock DefaultStateBlock() {
    std::vector<uint8_t> body(kSettings.begin(), kSettings.end());
    // A calibration table: every byte value once.
    for (unsigned i = 0; i < 256; ++i)
        body.push_back(static_cast<uint8_t>(i));
    return MakeStateBlock(body);
}

// The length field alone decides where the block ends: with 5 in it, 12 bytes of data give the
// first 9 and the rest is dropped.
std::optional<StateBlock> TakeStateBlock(const std::vector<uint8_t>& data) {
    if (data.size() < 4)
        return std::nullopt;
    const std::size_t length = std::size_t{data[2]} << 8 | data[3];
    if (data.size() < length + 4)
        return std::nullopt;
    return StateBlock(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length + 4));
}
