// libFuzzer target: the Send command's text through the command
// translator. The first byte sets how the rest is cut into Sends (chunks of
// that many characters, all in one when 0), because the translator's mode
// and settings carry from one Send to the next. Each chunk is a heap block
// of exactly its size, so AddressSanitizer sees any read past a text's end
// (the keyword and argument search). Checked beyond "does not crash":
//  - after every Send the mode is one of the three, only the auto and EOI
//    flags are ever set, and the packet is a data packet of at most 98
//    bytes with zeros behind them, or the 3-byte talk packet;
//  - text without "+" is plain framing: ESC makes the next byte data, CR
//    or LF ends a line, a line keeps its first 500 bytes and its packet the
//    first 98; the translator must agree with that model byte for byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/command_translator.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

using T = CommandTranslator;

// The framing without adapter commands. The line position starts at 0 on
// every Send; the line buffer and an escape waiting for its byte carry over.
struct PlainFraming {
    std::array<uint8_t, T::kLineBufferSize> line{};
    std::array<uint8_t, T::kPacketSize> packet{};
    bool escaped = false;

    void Send(const std::vector<char>& text) {
        std::size_t pos = 0;
        auto store = [&](char c) {
            if (pos < line.size())
                line[pos++] = static_cast<uint8_t>(c);
        };
        for (char c : text) {
            if (escaped) {
                store(c);
                escaped = false;
            } else if (c == 0x1B) {
                escaped = true;
            } else if (c == '\r' || c == '\n') {
                packet.fill(0);
                const std::size_t count = std::min(pos, T::kPacketDataMax);
                packet[0] = T::kDataPacket;
                packet[1] = static_cast<uint8_t>(count);
                std::copy_n(line.begin(), count, packet.begin() + 2);
                pos = 0;
            } else {
                store(c);
            }
        }
    }
};

void CheckState(const T& t) {
    Check(t.TranslateMode == T::Mode::Plain || t.TranslateMode == T::Mode::Escaped ||
          t.TranslateMode == T::Mode::Plus);
    Check((t.AdapterFlags & ~(T::kFlagAuto | T::kFlagEoi)) == 0);
    const auto& p = t.AdapterPacket;
    if (p[0] == T::kDataPacket) {
        Check(p[1] <= T::kPacketDataMax);
        Check(std::all_of(p.begin() + 2 + p[1], p.end(), [](uint8_t b) { return b == 0; }));
    } else if (p[0] == T::kTalkPacket) {
        Check(p[1] == 3 && p[2] == 0x3F && p[3] == 0x55);
    } else {
        // No line has ended yet.
        Check(std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] == 0 ? size : data[0];
    const bool plain = std::find(data + 1, data + size, '+') == data + size;

    const auto translator = std::make_unique<T>();
    PlainFraming model;
    for (std::size_t at = 1; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        const std::vector<char> text(data + at, data + at + n);
        Check(translator->TranslateCommands(text.data(), static_cast<int>(n)) == 0);
        CheckState(*translator);
        if (plain) {
            model.Send(text);
            Check(translator->AdapterFlags == 0);
            Check(translator->LineBuffer == model.line &&
                  translator->AdapterPacket == model.packet);
            Check((translator->TranslateMode == T::Mode::Escaped) == model.escaped);
        }
    }
    return 0;
}
