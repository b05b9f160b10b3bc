#pragma once

#include <string>
#include <vector>

// Where the port list looks: the device folder and the sysfs folder. Tests
// point them at a made-up tree.
struct PortListRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

// One serial port that exists.
struct SerialPortEntry {
    std::string path; // the name to open, e.g. "/dev/serial/by-id/usb-FTDI_..." or "/dev/ttyUSB0"
    std::string description; // "FTDI FT232R USB UART (ttyUSB0)"; empty when sysfs tells nothing
};

// The serial ports that exist: the stable names in <dev>/serial/by-id first
// (sorted), each with the USB vendor and product of its device read from
// sysfs, then <dev>/ttyUSB* and <dev>/ttyACM* in number order.
std::vector<SerialPortEntry> ListSerialPorts(const PortListRoots& roots = {});
