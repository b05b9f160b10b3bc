#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// An instrument that answers a screen query with an image file (PNG, BMP,
// GIF) sends it as an IEEE 488.2 block: "#", one digit n, n digits giving
// the length, then that many bytes, usually followed by a line end. "#0"
// opens a block of no stated length that runs to the end of the answer.
// Line ends and blanks before the "#" are allowed.

enum class BlockState {
    NotABlock,  // no block header: the answer is taken as it stands
    Incomplete, // a header, but fewer bytes than it announces (so far)
    Complete,   // a header and all the bytes it announces
    Open,       // "#0": the payload runs to the end of the answer
};

struct ScpiBlock {
    BlockState state = BlockState::NotABlock;
    std::size_t offset = 0; // where the payload starts
    std::size_t length = 0; // payload bytes: announced (Incomplete), held (Complete, Open)
};

// Reads the block header at the start of an answer. An Incomplete answer
// whose header itself is cut short has length 0 and its offset at the end.
ScpiBlock FindScpiBlock(std::span<const uint8_t> answer);

// The payload of a block answer: the announced bytes of a complete block,
// the bytes after "#0" without the line end that closes them, whatever has
// come of an incomplete one; an answer with no header as it stands.
std::span<const uint8_t> UnwrapScpiBlock(std::span<const uint8_t> answer);
