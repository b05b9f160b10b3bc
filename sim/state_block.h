#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The instrument's configuration as it answers the state request:
//   offset 0-1   "#A"
//   offset 2-3   L, big-endian: the bytes after this field, checksum included
//   offset 4..   the body, L - 2 bytes
//   offset L+2   CalcCrc(body), big-endian
using StateBlock = std::vector<uint8_t>;

// "#A", the length, body and the body's checksum.
StateBlock MakeStateBlock(const std::vector<uint8_t>& body);

// The configuration the instrument starts with: a few hundred bytes of
// settings whose body holds every byte value, carriage returns, line feeds,
// escapes and "+" among them.
StateBlock DefaultStateBlock();

// The block at the front of the data a restore delivered: its first L + 4
// bytes; nothing when the data is shorter than its own length field says.
std::optional<StateBlock> TakeStateBlock(const std::vector<uint8_t>& data);
