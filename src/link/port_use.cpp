#include "link/port_use.h"

#include "link/serial_port.h"

std::optional<std::string> UseProgramPort(CSerialPort& port, const std::string& portName,
                                          const std::function<void()>& job) {
    const bool borrowed = port.IsOpen();
    try {
        if (!borrowed)
            port.Open(portName);
        job();
        if (borrowed)
            port.SetTimeouts(kPollTimeouts);
        else
            port.Close();
        return std::nullopt;
    } catch (const CException& error) {
        if (borrowed) {
            try {
                port.SetTimeouts(kPollTimeouts);
            } catch (const CException&) {
                // The poll's next tick meets the same failure and reports it.
            }
        } else {
            port.Close();
        }
        return error.ReportText();
    }
}
