#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "link/adapter_lines.h"

// What the program is doing with the adapter's line. Each mode holds the
// port and the poll timer, so at most one is on: switching one on first
// ends the one that is on.
enum class LinkMode {
    Off,         // the port is free for Send command and Restore State
    Capture,     // "Comm": screen dumps are captured, shown and saved
    Plotter,     // the adapter listens as a plotter; plots are saved as dumps
    SavingState, // Save State collects the instrument's answer to "TC;"
    NetPrinter,  // a network printer: instruments on the LAN send print jobs;
                 // the adapter's port is not used
};

// The modes that wait for an instrument to send something.
constexpr bool WaitsForPrints(LinkMode mode) {
    return mode == LinkMode::Capture || mode == LinkMode::Plotter || mode == LinkMode::NetPrinter;
}

// Whether switching the mode on waits until its lines have left the port
// before the poll starts: the state request must have reached the
// instrument before its answer is awaited.
constexpr bool DrainsSwitchOnLines(LinkMode mode) {
    return mode == LinkMode::SavingState;
}

// The menu command that switches the mode on and off ("Comm", "Plotter",
// "Save State", "Network Printer"); empty for Off.
const char* ModeCommandName(LinkMode mode);

// What an error box adds when the line failed while the mode was on: that
// the mode was switched off, and what to do ("Comm was switched off. Check
// the cable and the adapter, then switch Comm on again.").
std::string ModeSwitchedOffAdvice(LinkMode mode);

// The bytes of fixed adapter lines, for a mode's switch-on lines.
std::vector<std::string> AdapterLineTexts(std::initializer_list<AdapterLine> lines);
