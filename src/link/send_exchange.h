#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class CSerialPort;

// How long a Send waits for the answer to its line.
struct ExchangeTiming {
    unsigned firstByteMs = 1000; // no answer begun by then: there is none
    unsigned quietMs = 300;      // the answer has ended after this long without a byte
    unsigned totalMs = 3000;     // an answer that goes on is cut here
    std::size_t maxBytes = 4096; // and here
    // The instrument answers only once a print under way has ended, so the
    // answer's wait starts again when the print ends. A print that stalls
    // this long, or goes on past printTotalMs from the Send, ends the wait.
    unsigned printQuietMs = 3000;
    unsigned printTotalMs = 60000;
};

// What the caller makes of a run of bytes that the exchange has read.
struct ExchangeRun {
    std::size_t answerFrom = 0; // the bytes before this offset are a print's, not the answer's
    bool printGoesOn = false;   // a print is still arriving: the answer comes after it
};
// Told every run of bytes the exchange reads, in order, as it reads them;
// asked first with no bytes, for whether a print is arriving already.
using ExchangeReader = std::function<ExchangeRun(std::span<const uint8_t> bytes)>;

// The results area's text when the instrument sent nothing back.
inline constexpr std::string_view kNoAnswerText = "(sent; no answer)";

// The answer's bytes as text for the results area: printable ASCII as it
// is; CR LF starts a new line; every other byte (and the backslash) as
// \xNN, and a line feed without a CR before it also starts a new line.
std::string ShowableAnswer(std::string_view bytes);

// Writes text and CR LF to the open port in one write and collects the
// answer that comes back. With a reader, every byte read goes to it, and
// only what it counts as answer is kept. Throws CSerialException on a port
// failure.
std::string ExchangeLine(CSerialPort& port, std::string_view text, const ExchangeTiming& timing,
                         const ExchangeReader& reader = {});

// The Send exchange on the program's port, under UseProgramPort's rules
// (while "Comm" holds the port, the poll's next tick finds the bytes read
// gone: the reader hands them on where they belong). Returns the text for
// the results area: the answer, kNoAnswerText, or the port failure, which
// names the port. The reader, when given, is told every byte read (see
// ExchangeLine).
std::string RunSendExchange(CSerialPort& port, const std::string& portName, std::string_view text,
                            const ExchangeTiming& timing = {}, const ExchangeReader& reader = {});
