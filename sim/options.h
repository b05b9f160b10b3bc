#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "print_languages.h"

// Whether the instrument plots its screen in HP-GL in place of printing it:
// not at all, as a talker (--plot), or as the bus controller that asks the
// plotter its questions first (--plot-controller).
enum class Plotting { Off, Talker, Controller };

// What zorvik-sim is asked to do, from its command line.
struct SimOptions {
    std::string link;                            // symlink made to the pty's slave
    std::string tcp;                             // serve on this ADDRESS:PORT instead of a pty
    double printEvery = 0;                       // seconds between prints, 0 = no timer
    bool printOnConnect = false;                 // print once the set-up lines have come
    std::size_t trickle = 0;                     // bytes per chunk of a print, 0 = all at once
    int trickleMs = 10;                          // pause between two chunks
    std::optional<std::size_t> vanishAfter;      // close the pty after this many print bytes
    bool garbage = false;                        // noise before and after each print
    std::string writePrint;                      // write one print's bytes here and exit
    int printNumber = 1;                         // which print --write-print writes
    std::string stateFile;                       // initial state block
    std::string recordFile;                      // every byte received is appended here
    std::string stateOutFile;                    // the state block, rewritten on each change
    bool verbose = false;                        // log the lines received on stderr
    bool logSent = false;                        // log when each print's last byte has gone
    int compress = 0;                            // the rows' compression mode, 0 to 3
    int planes = 1;                              // planes a row is sent as, ORed
    PrintLanguage language = PrintLanguage::Pcl; // what a print is sent in
    Plotting plotting = Plotting::Off;           // whether prints are HP-GL plots, and how sent
    std::string identity;                        // what the identity queries answer
    bool talkOnly = false;         // prints only to an adapter listening in device mode
    std::string lanPrinter;        // "raw" or "lpd": prints to a network printer
    std::string lanPrinterAddress; // the printer's HOST:PORT
};

// What the command line asks for: serve (or write a print) with these
// options, or show the usage text.
struct SimRequest {
    SimOptions options;
    bool help = false;
};

// Reads argv; an unknown option, a missing value or a bad one gives the
// reason (with the usage text after an unknown option).
tl::expected<SimRequest, std::string> ParseOptions(int argc, char** argv);

// The --help text: the options, then the requests the instrument answers.
std::string Usage();
