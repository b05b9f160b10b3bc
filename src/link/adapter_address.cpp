/*
 * Selects the instrument address on the adapter by sending one line inside UseProgramPort, whose
 * result goes back to the caller.
 */
#include "link/adapter_address.h"

#include "link/port_use.h"
#include "link/serial_port.h"

namespace {

// The longest a write may take before it counts as failed.
constexpr std::chrono::milliseconds kWriteLimit{1000};

} // namespace

std::string AddressCommand(int address) {
    return "++addr " + std::to_string(address);
}

tl::expected<void, std::string> SetAdapterAddress(CSerialPort& port, const std::string& portName,
                                                  int address) {
    const std::string line = AddressCommand(address) + "\r\n";
    return UseProgramPort(port, portName, [&] {
        // The deadline is taken inside the callback, so time UseProgramPort spends beforehand
        // doesn't count.
        port.Write(line.data(), line.size(), LineClock::now() + kWriteLimit);
        port.Flush();
    });
}
