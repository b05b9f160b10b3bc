#pragma once

#include <string>
#include <tl/expected.hpp>

class CSerialPort;

// The adapter command that makes it talk to the instrument at `address`:
// "++addr N".
std::string AddressCommand(int address);

// Sends AddressCommand(address) and CR LF to the adapter, with the port
// rules of Send command (UseProgramPort), and waits until it has gone out.
// Nothing is read: the adapter does not answer it, and bytes of a dump that
// arrive meanwhile stay for the poll. Gives nothing when the line was sent,
// else the text of the port failure.
tl::expected<void, std::string> SetAdapterAddress(CSerialPort& port, const std::string& portName,
                                                  int address);
