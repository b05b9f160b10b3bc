/*
 * Builds the checksum table at compile time and runs the state checksum over it.
 */
#include "state/crc.h"

namespace {

// For i = 1, seven shifts bring 0x0100 to 0x8000 and the eighth applies the polynomial, giving
// 0x8005.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
        table[i] = static_cast<uint16_t>(c & 0xFFFF);
    }
    return table;
}

} // namespace

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x8005 && kCrcTable[2] == 0x800F && kCrcTable[255] == 0x0202);

const std::array<uint16_t, 256> CrcTable = kCrcTable;

// Starts from 0, so no bytes give 0; the bytes 01 05 give 0x8005, then 0x8000.
uint16_t CalcCrc(const uint8_t* data, std::size_t count) {
    uint16_t c = 0;
    for (std::size_t i = 0; i < count; ++i)
        c = static_cast<uint16_t>((c & 0xFF00) ^ CrcTable[(c ^ data[i]) & 0xFF]);
    return c;
}
