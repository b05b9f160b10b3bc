#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A state file holds the instrument's answer to the state request unchanged:
//   offset 0      2 bytes   leading bytes, not interpreted
//   offset 2      2 bytes   length L (big-endian): body plus checksum
//   offset 4      L-2 bytes body, covered by the checksum
//   offset L+2    2 bytes   checksum as the instrument stored it (big-endian)
//   offset L+4    any       ignored by the check, sent back on restore
// The "*.bin" variant puts a 36-byte header in front; only Restore State
// knows it.

inline constexpr std::size_t kStateHeaderBytes = 4; // leading bytes and length
inline constexpr std::size_t kStateCrcBytes = 2;
inline constexpr std::size_t kBinHeaderBytes = 36;

// What Check CRC finds in a state file's bytes. When problem is not empty
// the bytes are no state file and the numbers mean nothing.
struct StateCheck {
    unsigned length = 0;     // L
    uint16_t stored = 0;     // the checksum in the file
    uint16_t calculated = 0; // CalcCrc over the body
    std::string problem;     // what is wrong with the bytes, for the user
};

// Reads the length and the stored checksum and computes the body's checksum,
// never looking outside bytes.
StateCheck CheckStateBytes(std::span<const uint8_t> bytes);

// "Length: %d, File CRC: %X, Calculated CRC: %X".
std::string CheckCrcMessage(const StateCheck& check);

// What the figures mean, for the line below them: "The checksum matches."
// or "The checksum does not match: the file is damaged."
std::string CheckCrcVerdict(const StateCheck& check);

// The end of the problem of a file too short to hold a state, and what the
// desktop says of it first.
inline constexpr const char* kTooShortForState = "too short for a state file.";
inline constexpr const char* kNotAStateFile = "This is not a state file.";

// --- data lines sent to the instrument by Restore State ---

// The adapter passes the byte after an escape to the instrument as data.
inline constexpr uint8_t kEscapeByte = 0x1B;
// A data line ends with a line feed.
inline constexpr uint8_t kDataLineEnd = 0x0A;
// Bytes the adapter would take as framing: line feed, carriage return,
// escape, "+". Each is sent with an escape in front.
inline constexpr std::array<uint8_t, 4> kEscapedBytes = {0x0A, 0x0D, 0x1B, 0x2B};
// File bytes per data line.
inline constexpr std::size_t kDataLineFileBytes = 32;

// One data line: the bytes with framing bytes escaped, then a line feed.
std::vector<uint8_t> EscapeDataLine(std::span<const uint8_t> fileBytes);

// The file's bytes as data lines of at most kDataLineFileBytes file bytes.
std::vector<std::vector<uint8_t>> MakeDataLines(std::span<const uint8_t> fileBytes);

// The line after the data: ten escaped CR LF pairs passed to the instrument,
// then the line feed that ends the line (41 bytes).
inline constexpr std::size_t kTrailerPairs = 10;
inline constexpr std::array<uint8_t, 4> kTrailerPair = {0x1B, 0x0D, 0x1B, 0x0A};
inline constexpr std::size_t kTrailerBytes = kTrailerPairs * kTrailerPair.size() + 1;

constexpr std::array<uint8_t, kTrailerBytes> MakeTrailer() {
    std::array<uint8_t, kTrailerBytes> trailer{};
    for (std::size_t i = 0; i + 1 < kTrailerBytes; ++i)
        trailer[i] = kTrailerPair[i % kTrailerPair.size()];
    trailer[kTrailerBytes - 1] = kDataLineEnd;
    return trailer;
}
inline constexpr std::array<uint8_t, kTrailerBytes> kTrailer = MakeTrailer();

// True when the extension of path's last component (after its last dot),
// in upper case, contains "BIN": the file then starts with a 36-byte header.
bool IsBinStateFile(const std::string& path);

// --- file access with messages that name the file ---

// The whole state file. Throws CMessageException naming the file and the
// reason when it cannot be opened or read.
std::vector<uint8_t> ReadStateFile(const std::string& path);

// Writes exactly bytes to path through a temporary file (the old file stays
// whole until the new one is complete). Throws CMessageException naming the file
// and the reason when it cannot be created or written.
void WriteStateFile(const std::string& path, std::span<const uint8_t> bytes);
