#pragma once

#include <QString>
#include <memory>
#include <string>

class QProcess;

// The simulated adapter and instrument of `zorvik --demo`: zorvik-sim as a
// child process that prints a new screen every 20 seconds on its
// pseudo-terminal. The simulator ends with this object (and with this
// process, should it die first).
class DemoSimulator {
public:
    DemoSimulator();
    ~DemoSimulator();
    DemoSimulator(const DemoSimulator&) = delete;
    DemoSimulator& operator=(const DemoSimulator&) = delete;

    // Starts the simulator and returns its pty path. Throws
    // CMessageException when it cannot be found or started.
    std::string Start();
    void Stop();

    // zorvik-sim beside this program (installed) or in the build tree, or
    // on PATH; $ZORVIK_SIM first. Empty when none is found.
    static QString FindSimulator();

    // Where the demo's dump images go: <user data folder>/demo/Screendump%04d.png.
    static std::string DumpPattern();
    // Points the settings store at the demo folder for the rest of the run,
    // so a demo leaves the user's settings, dump counter and recent files
    // as they were.
    static void UseDemoSettingsStore();

    static constexpr int kPrintEverySeconds = 20;

private:
    std::unique_ptr<QProcess> m_process;
};
