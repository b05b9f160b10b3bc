/*
 * Runs a job on a port, opening it only if needed, and turns a CException into an error text.
 */
#include "link/port_use.h"

#include "link/serial_port.h"

tl::expected<void, std::string> UseProgramPort(CSerialPort& port, const std::string& portName,
                                               const std::function<void()>& job) {
    const bool borrowed = port.IsOpen();
    tl::expected<void, std::string> result;
    try {
        if (!borrowed)
            port.Open(portName);
        job();
    } catch (const CException& error) {
        result = tl::unexpected(error.ReportText());
    }
    // Also reached after a caught failure; a borrowed port stays open.
    if (!borrowed)
        port.Close();
    return result;
}
