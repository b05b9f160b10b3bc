/*
 * Checks, reads and writes state files and cuts their bytes into escaped data lines.
 * CheckStateBytes tests the sizes before it reads the fields they cover, and reports a malformed
 * file through problem; the two message functions turn its result into text. File errors are
 * instead thrown as CMessageException with the path in front.
 */
#include "state/state_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/exception.h"
#include "base/file_io.h"
#include "state/crc.h"

namespace {

// The caller must make sure that offset + 1 is inside bytes. The bytes 01 2C give 300.
unsigned BigEndian16(std::span<const uint8_t> bytes, std::size_t offset) {
    return unsigned{bytes[offset]} << 8 | bytes[offset + 1];
}

std::string Bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

[[noreturn]] void ThrowFileError(const std::string& path, const std::string& what,
                                 const FileError& error) {
    throw CMessageException(path + ": " + what + " (" + error.text + ").");
}

} // namespace

StateCheck CheckStateBytes(std::span<const uint8_t> bytes) {
    StateCheck check;
    if (bytes.size() < kStateHeaderBytes) {
        check.problem = "the file is " + Bytes(bytes.size()) + " long, " + kTooShortForState;
        return check;
    }
    check.length = BigEndian16(bytes, 2);
    // Without this check the subtraction for the checksum's share below would wrap around to a
    // huge count.
    if (check.length < kStateCrcBytes) {
        check.problem = "the length field is " + std::to_string(check.length) +
                        ", which leaves no room for the checksum.";
        return check;
    }
    const std::size_t needed = check.length + kStateHeaderBytes;
    // Only a shortfall is a problem; bytes beyond the needed size are ignored.
    if (bytes.size() < needed) {
        check.problem = "the length field is " + std::to_string(check.length) +
                        ", so the file should be at least " + Bytes(needed) + " long, but it is " +
                        Bytes(bytes.size()) + ".";
        return check;
    }
    const std::size_t crcOffset = check.length + kStateCrcBytes;
    check.stored = static_cast<uint16_t>(BigEndian16(bytes, crcOffset));
    // The length field counts the checksum as well, so its bytes are taken off to leave the body.
    check.calculated = CalcCrc(bytes.data() + kStateHeaderBytes, check.length - kStateCrcBytes);
    return check;
}

std::string CheckCrcMessage(const StateCheck& check) {
    char text[80];
    // %X pads nothing, so a checksum of 0x0202 is shown as 202.
    std::snprintf(text, sizeof text, "Length: %d, File CRC: %X, Calculated CRC: %X",
                  static_cast<int>(check.length), unsigned{check.stored},
                  unsigned{check.calculated});
    return text;
}

// Means something only when CheckStateBytes left problem empty; otherwise the checksums were not
// read.
std::string CheckCrcVerdict(const StateCheck& check) {
    return check.stored == check.calculated ? "The checksum matches."
                                            : "The checksum does not match: the file is damaged.";
}

std::vector<uint8_t> EscapeDataLine(std::span<const uint8_t> fileBytes) {
    std::vector<uint8_t> line;
    // Room for the worst case, every byte escaped plus the line end: 3 bytes need at most 7.
    line.reserve(fileBytes.size() * 2 + 1);
    for (uint8_t byte : fileBytes) {
        if (std::find(kEscapedBytes.begin(), kEscapedBytes.end(), byte) != kEscapedBytes.end())
            line.push_back(kEscapeByte);
        line.push_back(byte);
    }
    // The line end goes in without an escape byte before it.
    line.push_back(kDataLineEnd);
    return line;
}

std::vector<std::vector<uint8_t>> MakeDataLines(std::span<const uint8_t> fileBytes) {
    std::vector<std::vector<uint8_t>> lines;
    // Chunks are measured before escaping, so a finished line can be longer than
    // kDataLineFileBytes. The last chunk takes what is left, and empty input gives no lines.
    for (std::size_t at = 0; at < fileBytes.size(); at += kDataLineFileBytes)
        lines.push_back(EscapeDataLine(
            fileBytes.subspan(at, std::min(kDataLineFileBytes, fileBytes.size() - at))));
    return lines;
}

bool IsBinStateFile(const std::string& path) {
    std::string extension = PathExtension(path);
    // toupper is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A match anywhere in the extension is enough, so "bin2" counts as well.
    return extension.find("BIN") != std::string::npos;
}

std::vector<uint8_t> ReadStateFile(const std::string& path) {
    tl::expected<std::vector<uint8_t>, FileError> bytes = ReadWholeFile(path);
    if (!bytes)
        ThrowFileError(path,
                       bytes.error().step == FileError::Step::Open ? "the file cannot be opened"
                                                                   : "the file cannot be read",
                       bytes.error());
    // The move takes the buffer out of the expected; returning *bytes alone would copy it.
    return std::move(*bytes);
}

void WriteStateFile(const std::string& path, std::span<const uint8_t> bytes) {
    if (const auto written = CommitFile(path, bytes); !written)
        ThrowFileError(path, "the state cannot be saved", written.error());
}
