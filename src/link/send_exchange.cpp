#include "link/send_exchange.h"

#include <algorithm>
#include <chrono>

#include "link/port_use.h"
#include "link/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kLineEnd = "\r\n";
constexpr uint32_t kWriteLimitMs = 1000;

unsigned MsBetween(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return ms <= 0 ? 0 : static_cast<unsigned>(ms);
}

// How long to wait for the next bytes; 0 when the answer is complete.
unsigned NextWait(const ExchangeTiming& timing, bool answered, Clock::time_point start,
                  Clock::time_point lastByte) {
    const auto now = Clock::now();
    const unsigned elapsed = MsBetween(start, now);
    if (elapsed >= timing.totalMs)
        return 0;
    const unsigned limit = answered ? timing.quietMs : timing.firstByteMs;
    const unsigned waited = MsBetween(answered ? lastByte : start, now);
    if (waited >= limit)
        return 0;
    return std::min(limit - waited, timing.totalMs - elapsed);
}

} // namespace

std::string ShowableAnswer(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += "0123456789ABCDEF"[byte >> 4];
        shown += "0123456789ABCDEF"[byte & 0xF];
        if (byte == '\n')
            shown += '\n';
    }
    return shown;
}

std::string ExchangeLine(CSerialPort& port, std::string_view text, const ExchangeTiming& timing) {
    std::string line(text);
    line += kLineEnd;
    port.SetTimeouts({0, 0, 0, 0, kWriteLimitMs});
    port.Write(line.data(), line.size());

    std::string answer;
    char chunk[512];
    const auto start = Clock::now();
    auto lastByte = start;
    while (answer.size() < timing.maxBytes) {
        const unsigned wait = NextWait(timing, !answer.empty(), start, lastByte);
        if (wait == 0)
            break;
        // Returns as soon as some bytes have come, or empty after wait.
        port.SetTimeouts({1, 0, wait, 0, kWriteLimitMs});
        const std::size_t got =
            port.Read(chunk, std::min(sizeof chunk, timing.maxBytes - answer.size()));
        if (got == 0)
            break;
        answer.append(chunk, got);
        lastByte = Clock::now();
    }
    return answer;
}

std::string RunSendExchange(CSerialPort& port, const std::string& portName, std::string_view text,
                            const ExchangeTiming& timing) {
    std::string answer;
    const std::optional<std::string> failure =
        UseProgramPort(port, portName, [&] { answer = ExchangeLine(port, text, timing); });
    return failure ? *failure : ShowableAnswer(answer);
}
