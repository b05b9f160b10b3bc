#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CSerialPort;

// How long a Send waits for the answer to its line.
struct ExchangeTiming {
    unsigned firstByteMs = 1000; // no answer begun by then: there is none
    unsigned quietMs = 300;      // the answer has ended after this long without a byte
    unsigned totalMs = 3000;     // an answer that goes on is cut here
    std::size_t maxBytes = 4096; // and here
};

// The answer's bytes as text for the results area: printable ASCII as it
// is, every other byte (and the backslash) as \xNN; a line feed also
// breaks the line.
std::string ShowableAnswer(std::string_view bytes);

// Writes text and CR LF to the open port in one write and collects what
// comes back. Throws CSerialException on a port failure.
std::string ExchangeLine(CSerialPort& port, std::string_view text, const ExchangeTiming& timing);

// The Send exchange on the program's port, under UseProgramPort's rules
// (while "Comm" holds the port, the poll's next tick finds the bytes of the
// answer gone: they belong to the exchange). Returns the text for the
// results area: the answer, or the port failure, which names the port.
std::string RunSendExchange(CSerialPort& port, const std::string& portName, std::string_view text,
                            const ExchangeTiming& timing = {});
