#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "options.h"

// The analyser as an instrument with a LAN port that prints to a network
// printer: each print is one connection to the printer's HOST:PORT, either
// raw (the bytes, then the connection closed) or as an LPD job (RFC 1179:
// the "receive a printer job" command, a control file and the print as the
// data file, each acknowledged). Prints come on the timer, on SIGUSR1 and,
// with --print-on-connect, once at start; --trickle paces them and
// --vanish-after cuts them off.
class LanPrinterClient {
public:
    explicit LanPrinterClient(const SimOptions& options);

    // "raw 127.0.0.1:9100": what the first line of output says.
    const std::string& Name() const { return m_name; }
    // Prints until a stop signal (exit status 0).
    int Run(int signalFd);

private:
    using Clock = std::chrono::steady_clock;

    // Sends print number n; a failure is told on stderr.
    void Print(int number);
    void SendJob(int fd, int number);
    int Connect();
    // Waits until fd is ready for events; false on the time limit or a
    // stop signal (SIGUSR1 on the way counts a print to come).
    bool Wait(int fd, short events, int timeoutMs);
    void Send(int fd, std::span<const uint8_t> bytes, bool paced);
    void Send(int fd, const std::string& text) {
        Send(fd, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, false);
    }
    void ExpectAck(int fd, const char* what);
    void TakeSignals();

    const SimOptions& m_options;
    std::string m_name;
    int m_signalFd = -1;
    bool m_stop = false;
    int m_printsAsked = 0;
    int m_printCount = 0;
    // Bytes of the print sent so far, for --vanish-after.
    std::size_t m_printSent = 0;
};
