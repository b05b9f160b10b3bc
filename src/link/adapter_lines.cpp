/*
 * Guards the line table's order at compile time and sends its rows.
 */
#include "link/adapter_lines.h"

#include "link/serial_port.h"

// AdapterLineBytes indexes by enum value: Identify is 2, so row 2 must hold it.
static_assert(
    [] {
        for (int i = 0; i < static_cast<int>(std::size(kAdapterLines)); ++i)
            if (static_cast<int>(kAdapterLines[i].line) != i)
                return false;
        return true;
    }(),
    "kAdapterLines must follow the order of AdapterLine");

void SendAdapterLine(CSerialPort& port, AdapterLine line) {
    const std::string_view bytes = AdapterLineBytes(line);
    port.Write(bytes.data(), bytes.size());
}
