#include "link/port_use.h"

#include "link/serial_port.h"

std::optional<std::string> UseProgramPort(CSerialPort& port, const std::string& portName,
                                          const std::function<void()>& job) {
    const bool borrowed = port.IsOpen();
    std::optional<std::string> failure;
    try {
        if (!borrowed)
            port.Open(portName);
        job();
    } catch (const CException& error) {
        failure = error.ReportText();
    }
    if (!borrowed)
        port.Close();
    return failure;
}
