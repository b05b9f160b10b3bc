#pragma once

#include <string_view>

class CSerialPort;

// Every fixed line the program writes to the GPIB adapter or the instrument.
// Lines starting with "++" are for the adapter; the rest go to the instrument.
enum class AdapterLine {
    EotDisable,     // "++eot_enable 0" CR LF   switch-on, line 1
    AutoCrLf,       // "++auto 1" CR LF         switch-on, line 2
    Identify,       // "ID;" CR LF              switch-on, line 3
    LocalCrLf,      // "++loc" CR LF            switch-on, line 4; restore, last line
    EoiOff,         // CR "++eoi 0" CR          save state 1; restore 1 and 4
    Eos3,           // CR "++eos 3" CR          save state 2; restore 5
    AutoOn,         // CR "++auto 1" CR         save state 3; restore 6
    StateRequest,   // "TC;" CR                 save state 4
    Clear,          // CR "++clr" CR            restore 2
    Reset,          // "RST;" LF                restore 3
    DeviceMode,     // "++mode 0" CR LF         Plotter on, line 1
    EoiOn,          // "++eoi 1" CR LF          Plotter on, line 3
    EosCrLf,        // "++eos 0" CR LF          Plotter on, line 4
    ControllerMode, // "++mode 1" CR LF       Plotter off, line 1 (then LocalCrLf)
    ListenOn,       // "++lon 1" CR LF          listen-only capture on, line 2
    Eos3CrLf,       // "++eos 3" CR LF          listen-only capture on, line 4
    ListenOff,      // "++lon 0" CR LF          listen-only capture off, line 1
};

struct AdapterLineEntry {
    AdapterLine line;
    std::string_view bytes;
};

// The table itself, in the order of the enum.
inline constexpr AdapterLineEntry kAdapterLines[] = {
    {AdapterLine::EotDisable, "++eot_enable 0\r\n"},
    {AdapterLine::AutoCrLf, "++auto 1\r\n"},
    {AdapterLine::Identify, "ID;\r\n"},
    {AdapterLine::LocalCrLf, "++loc\r\n"},
    {AdapterLine::EoiOff, "\r++eoi 0\r"},
    {AdapterLine::Eos3, "\r++eos 3\r"},
    {AdapterLine::AutoOn, "\r++auto 1\r"},
    {AdapterLine::StateRequest, "TC;\r"},
    {AdapterLine::Clear, "\r++clr\r"},
    {AdapterLine::Reset, "RST;\n"},
    {AdapterLine::DeviceMode, "++mode 0\r\n"},
    {AdapterLine::EoiOn, "++eoi 1\r\n"},
    {AdapterLine::EosCrLf, "++eos 0\r\n"},
    {AdapterLine::ControllerMode, "++mode 1\r\n"},
    {AdapterLine::ListenOn, "++lon 1\r\n"},
    {AdapterLine::Eos3CrLf, "++eos 3\r\n"},
    {AdapterLine::ListenOff, "++lon 0\r\n"},
};

constexpr std::string_view AdapterLineBytes(AdapterLine line) {
    return kAdapterLines[static_cast<int>(line)].bytes;
}

// Writes one line in one write.
void SendAdapterLine(CSerialPort& port, AdapterLine line);
