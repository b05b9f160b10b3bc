// What the status bar's mode pane says of the mode that is on: where the
// program waits for prints, so that a silent bench shows what is listening.
#include <string>

#include "core/zorvik_app.h"

namespace {

// ":9100" for a port on every address, "127.0.0.1:9100" for one address.
std::string ListenedAt(const std::string& address) {
    for (const char* any : {"0.0.0.0:", "[::]:", "*:"})
        if (address.starts_with(any))
            return address.substr(address.rfind(':'));
    return address;
}

} // namespace

std::string CZorvikApp::ModeText() const {
    switch (m_mode) {
    case LinkMode::Off:
        return "Off";
    case LinkMode::Capture: {
        const std::string state = m_Capture.empty() ? "waiting for a print" : "receiving a print";
        return "Comm on: " + m_Port.Name() + ", " + state +
               (m_bListening ? " (talk-only instrument)" : "");
    }
    case LinkMode::Plotter:
        return "Plotter at address " + std::to_string(m_settings.m_nPlotterAddress);
    case LinkMode::SavingState:
        return "Save State: waiting for the instrument's state";
    case LinkMode::NetPrinter: {
        std::string text = "Listening for prints on ";
        const std::vector<NetPrinterJobs::Port> ports = NetPrinterPorts();
        for (std::size_t i = 0; i < ports.size(); ++i) {
            if (i > 0)
                text += " and ";
            if (ports[i].protocol == PrintProtocol::Lpd)
                text += "LPD ";
            text += ListenedAt(ports[i].address);
        }
        return text;
    }
    }
    return {};
}
