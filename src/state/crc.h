#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The instrument's 16-bit state checksum. The table is CRC-16/UMTS
// (polynomial 0x8005, most significant bit first), but the step keeps the
// register's high byte and indexes with its low byte:
//   c = (c & 0xFF00) ^ CrcTable[(c ^ b) & 0xFF]
// with no reflection and no final XOR.
extern const std::array<uint16_t, 256> CrcTable;

uint16_t CalcCrc(const uint8_t* data, std::size_t count);
