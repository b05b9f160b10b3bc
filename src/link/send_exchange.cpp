/*
 * Writes one line to the instrument, gathers the bytes that come back until a time or size limit
 * is met, and turns them into text. RunSendExchange runs ExchangeLine within UseProgramPort and
 * returns either the shown answer or the error's text. ExchangeLine loops over short reads:
 * AnswerWait or PrintWait gives the time left for the next one, and the optional reader separates
 * a print's bytes from the answer's. The reader's verdict on one run of bytes decides which of the
 * two waits governs the next read.
 */
#include "link/send_exchange.h"

#include <algorithm>
#include <chrono>

#include "link/port_use.h"
#include "link/serial_port.h"

namespace {

using Clock = LineClock;

constexpr std::string_view kLineEnd = "\r\n";
// The longest the line's write may take before it counts as failed.
constexpr std::chrono::milliseconds kWriteLimit{1000};

unsigned MsBetween(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    // A negative difference becomes 0 here; cast to unsigned it would turn into a huge time and
    // end the wait at once.
    return ms <= 0 ? 0 : static_cast<unsigned>(ms);
}

// How long to wait for the next bytes of the answer; 0 when it is complete.
unsigned AnswerWait(const ExchangeTiming& timing, bool answered, Clock::time_point start,
                    Clock::time_point lastByte) {
    const auto now = Clock::now();
    const unsigned elapsed = MsBetween(start, now);
    if (elapsed >= timing.totalMs)
        return 0;
    const unsigned limit = answered ? timing.quietMs : timing.firstByteMs;
    const unsigned waited = MsBetween(answered ? lastByte : start, now);
    if (waited >= limit)
        return 0;
    // The returns above keep both subtractions from wrapping. With the default timing, 200 ms
    // after the last byte and 2950 ms after the start, this is min(300 - 200, 3000 - 2950) = 50
    // ms.
    return std::min(limit - waited, timing.totalMs - elapsed);
}

// How long to wait for the next bytes of a print under way; 0 when the
// print has stalled or the Send has waited long enough.
unsigned PrintWait(const ExchangeTiming& timing, Clock::time_point sent,
                   Clock::time_point lastByte) {
    const auto now = Clock::now();
    const unsigned elapsed = MsBetween(sent, now);
    const unsigned quiet = MsBetween(lastByte, now);
    if (elapsed >= timing.printTotalMs || quiet >= timing.printQuietMs)
        return 0;
    return std::min(timing.printQuietMs - quiet, timing.printTotalMs - elapsed);
}

} // namespace

std::string ShowableAnswer(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += static_cast<char>(byte);
            continue;
        }
        // A CR that no LF follows, even as the last byte, falls through and is shown as \x0D.
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            shown += '\n';
            ++i;
            continue;
        }
        // The high half of the byte comes first: 0x1B gives \x1B. A backslash becomes \x5C, so a
        // backslash in the result always begins an escape.
        shown += "\\x";
        shown += "0123456789ABCDEF"[byte >> 4];
        shown += "0123456789ABCDEF"[byte & 0xF];
        if (byte == '\n')
            shown += '\n';
    }
    return shown;
}

std::string ExchangeLine(CSerialPort& port, std::string_view text, const ExchangeTiming& timing,
                         const ExchangeReader& reader) {
    std::string line(text);
    line += kLineEnd;
    port.Write(line.data(), line.size(), Clock::now() + kWriteLimit);

    std::string answer;
    uint8_t chunk[512];
    const auto sent = Clock::now();
    auto answerStart = sent; // the answer's wait starts here, or when a print ends
    auto lastByte = sent;
    // An empty std::function throws when called, so the reader is tested before each call.
    bool inPrint = reader && reader({}).printGoesOn;
    for (;;) {
        // A print's bytes are not kept, so maxBytes does not limit reads during one. For the
        // answer, 4000 bytes held of 4096 leave room for 96, and no room ends the loop.
        const std::size_t room =
            inPrint ? sizeof chunk : std::min(sizeof chunk, timing.maxBytes - answer.size());
        const unsigned wait = inPrint ? PrintWait(timing, sent, lastByte)
                                      : AnswerWait(timing, !answer.empty(), answerStart, lastByte);
        if (wait == 0 || room == 0)
            break;
        // Returns as soon as some bytes have come, or empty after wait.
        const std::size_t got =
            port.ReadArriving(chunk, room, Clock::now() + std::chrono::milliseconds(wait));
        if (got == 0)
            break;
        lastByte = Clock::now();
        const ExchangeRun run = reader ? reader({chunk, got}) : ExchangeRun{};
        // An offset past the end of the run is cut to got, so that got - from cannot wrap.
        const std::size_t from = std::min(run.answerFrom, got);
        // A read made during a print may bring the answer's first bytes too, up to a full chunk,
        // so the limit is applied again here. It also keeps answer.size() from passing maxBytes,
        // which the subtraction for room relies on.
        const std::size_t keep = std::min(got - from, timing.maxBytes - answer.size());
        answer.append(reinterpret_cast<const char*>(chunk) + from, keep);
        if (inPrint && !run.printGoesOn)
            answerStart = lastByte;
        inPrint = run.printGoesOn;
    }
    return answer;
}

std::string RunSendExchange(CSerialPort& port, const std::string& portName, std::string_view text,
                            const ExchangeTiming& timing, const ExchangeReader& reader) {
    const auto answer =
        UseProgramPort(port, portName, [&] { return ExchangeLine(port, text, timing, reader); });
    if (!answer)
        return answer.error();
    return answer->empty() ? std::string(kNoAnswerText) : ShowableAnswer(*answer);
}
