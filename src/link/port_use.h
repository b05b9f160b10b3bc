#pragma once

#include <functional>
#include <optional>
#include <string>

class CSerialPort;

// How the commands that talk to the adapter outside a capture (Send command,
// setting the adapter's address) get the port: while "Comm" or a state
// capture has it open, the job uses it as it is and leaves it open;
// otherwise the port named
// portName is opened for the job and closed again after it. The job says
// with every read and write how long it may wait. Runs to its end before
// the caller's next timer tick. Returns the text of a port failure,
// or nullopt when the job went through.
std::optional<std::string> UseProgramPort(CSerialPort& port, const std::string& portName,
                                          const std::function<void()>& job);
