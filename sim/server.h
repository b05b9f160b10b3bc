#pragma once

#include <memory>
#include <optional>
#include <string>

#include "adapter.h"
#include "instrument.h"
#include "options.h"
#include "output_queue.h"
#include "pty.h"
#include "sim_files.h"

// The simulator's event loop: the line (a pty, or a TCP port with --tcp),
// the adapter and instrument behind it, the print triggers and the fault
// modes.
class SimServer {
public:
    // Throws std::runtime_error when the line, the link or a file cannot be
    // set up.
    SimServer(const SimOptions& options, StateBlock initialState);

    // The pty's path or the TCP port, as the client names it.
    const std::string& LineName() const { return m_line->Name(); }
    // Serves until a stop signal (exit status 0) or the planned vanish.
    int Run(int signalFd);

private:
    using Clock = OutputQueue::Clock;

    void Print();
    // A print, plot or screen image the instrument was asked for.
    std::vector<uint8_t> Grab(Instrument::Grab grab);
    // Plotting as the bus controller: asks query number `query` of the
    // plotter, then the next when its answer comes, then plots.
    void AskPlotter(std::size_t query);
    void QueuePrint(std::vector<uint8_t> bytes);
    void ReadClient();
    // After the planned vanish: lets the client read what was sent, then
    // closes the line.
    void Vanish();
    void SaveState(const StateBlock& state) const;
    int Timeout(Clock::time_point now, bool lineFull) const;

    const SimOptions& m_options;
    std::unique_ptr<SimLine> m_line;
    std::optional<SlaveLink> m_link;
    Recorder m_recorder;
    OutputQueue m_queue;
    Instrument m_instrument;
    Adapter m_adapter;
    int m_printCount = 0;
    int m_printsSent = 0; // prints whose last byte has been written
    std::optional<Clock::time_point> m_nextPrint;
};
