// libFuzzer target: a state file's bytes, as Check CRC and Restore State
// take them. Checked beyond "does not crash":
//  - the check never reads outside the bytes (libFuzzer's buffer is exactly
//    the input, so AddressSanitizer sees any read past it), finds a problem
//    exactly when the length field does not fit the file, and otherwise
//    reports the length and the checksum stored behind the body;
//  - the data lines carry every file byte, 32 to a line, and the adapter's
//    framing (the simulator's line framer) turns each line back into
//    exactly its file bytes, as data, never as an adapter command; the
//    trailer after them still arrives as one line of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "sim/line_framer.h"
#include "state/state_file.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CheckStateCheck(std::span<const uint8_t> bytes) {
    const StateCheck check = CheckStateBytes(bytes);
    const bool fits = bytes.size() >= kStateHeaderBytes &&
                      (bytes[2] << 8 | bytes[3]) >= static_cast<int>(kStateCrcBytes) &&
                      bytes.size() >= (bytes[2] << 8 | bytes[3]) + kStateHeaderBytes;
    Check(check.problem.empty() == fits);
    if (fits) {
        const std::size_t length = bytes[2] << 8 | bytes[3];
        Check(check.length == length);
        Check(check.stored == (bytes[length + 2] << 8 | bytes[length + 3]));
        Check(CheckCrcMessage(check).rfind("Length: " + std::to_string(length) + ",", 0) == 0);
    }
}

void CheckDataLines(std::span<const uint8_t> bytes) {
    const std::vector<std::vector<uint8_t>> lines = MakeDataLines(bytes);
    Check(lines.size() == (bytes.size() + kDataLineFileBytes - 1) / kDataLineFileBytes);

    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& line : lines) {
        Check(!line.empty() && line.back() == kDataLineEnd);
        stream.insert(stream.end(), line.begin(), line.end());
    }
    stream.insert(stream.end(), kTrailer.begin(), kTrailer.end());

    std::vector<FramedLine> received;
    LineFramer framer;
    framer.Feed(stream.data(), stream.size(),
                [&](const FramedLine& line) { received.push_back(line); });
    Check(received.size() == lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::span<const uint8_t> expected =
            bytes.subspan(i * kDataLineFileBytes,
                          std::min(kDataLineFileBytes, bytes.size() - i * kDataLineFileBytes));
        Check(!received[i].command);
        Check(std::ranges::equal(received[i].bytes, expected));
    }
    Check(received.back().bytes.size() == kTrailerPairs * 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CheckStateCheck(bytes);
    CheckDataLines(bytes);
    // The same bytes as a file name: only the extension counts.
    (void)IsBinStateFile(std::string(bytes.begin(), bytes.end()));
    return 0;
}
