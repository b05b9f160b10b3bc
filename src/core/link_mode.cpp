// The link modes switched on and off in one place: whatever mode is on is
// ended before another starts, since each holds the port and the poll.
#include <string>
#include <utility>

#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "link/adapter_lines.h"

namespace {

// The Plotter mode gives the adapter back to the controller's seat and to
// local, so that the capture and the instrument's own keys work as before.
constexpr AdapterLine kPlotterClosingLines[] = {AdapterLine::ControllerMode,
                                                AdapterLine::LocalCrLf};
// The listen-only capture stops listening and gives the adapter back the
// same way.
constexpr AdapterLine kListenClosingLines[] = {AdapterLine::ListenOff, AdapterLine::ControllerMode,
                                               AdapterLine::LocalCrLf};

} // namespace

std::vector<std::string> AdapterLineTexts(std::initializer_list<AdapterLine> lines) {
    std::vector<std::string> texts;
    for (AdapterLine line : lines)
        texts.emplace_back(AdapterLineBytes(line));
    return texts;
}

void CZorvikApp::StartPolling(std::span<const std::string> lines, unsigned periodMs,
                              LinkMode mode) {
    EndPolling();
    m_Capture.clear();
    m_nDecoded = 0;
    m_Plotter.Reset();
    m_nPlotterFed = 0;
    m_bPlotGoesOn = false;
    m_nIdleTicks = 0;
    m_Framer.Reset();
    m_tLastByte.reset();
    m_Port.Open(m_settings.m_strPort);
    for (const std::string& line : lines)
        m_Port.Write(line.data(), line.size());
    if (DrainsSwitchOnLines(mode))
        m_Port.Flush();
    m_nPollPeriodMs = periodMs;
    m_nTimer = m_pHost ? m_pHost->StartTimer(periodMs) : 0;
    m_mode = mode;
    m_tModeOn = std::chrono::steady_clock::now();
    m_bReceivedInMode = false;
    if (FramesPrints() && m_pHost)
        m_pHost->WatchLine(m_Port.NativeHandle());
}

void CZorvikApp::EndPolling() {
    // Nothing captured is dropped: the dump in hand is saved or kept first.
    if ((m_mode == LinkMode::Capture || m_mode == LinkMode::Plotter) &&
        !m_settings.m_bClassicPicture)
        KeepCaptureInHand();
    switch (std::exchange(m_mode, LinkMode::Off)) {
    case LinkMode::Off:
        return;
    case LinkMode::Plotter:
        CloseLink(kPlotterClosingLines);
        return;
    case LinkMode::Capture:
        if (std::exchange(m_bListening, false)) {
            CloseLink(kListenClosingLines);
            return;
        }
        CloseLink({});
        return;
    case LinkMode::SavingState:
        CloseLink({});
        return;
    case LinkMode::NetPrinter:
        EndNetPrinter();
        return;
    }
}

// Stops the poll, reports the plots still being saved once they are
// written, says that no dump is arriving any more, sends the closing lines
// and closes the port, even when a line or the flush fails.
void CZorvikApp::CloseLink(std::span<const AdapterLine> closingLines) {
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_nTimer = 0;
    ReportFinishedSaves(true);
    if (m_pHost) {
        m_pHost->WatchLine(-1);
        m_pHost->DumpArrivalEnded();
    }
    try {
        for (AdapterLine line : closingLines)
            SendAdapterLine(m_Port, line);
        m_Port.Flush();
    } catch (const CSerialException&) {
        m_Port.Close();
        throw;
    }
    m_Port.Close();
}

void CZorvikApp::OnComm() {
    if (m_mode == LinkMode::Capture) {
        EndPolling();
        return;
    }
    const unsigned period = m_settings.m_bClassicPicture ? kPollPeriodMs : kFramedPollPeriodMs;
    if (m_settings.m_bListenOnly) {
        // A talk-only instrument prints with no controller: the adapter
        // listens in device mode and passes on what it hears.
        StartPolling(AdapterLineTexts({AdapterLine::DeviceMode, AdapterLine::ListenOn,
                                       AdapterLine::EoiOn, AdapterLine::Eos3CrLf}),
                     period, LinkMode::Capture);
        m_bListening = true;
        return;
    }
    StartPolling(AdapterLineTexts({AdapterLine::EotDisable, AdapterLine::AutoCrLf,
                                   AdapterLine::Identify, AdapterLine::LocalCrLf}),
                 period, LinkMode::Capture);
}

void CZorvikApp::ShutdownConnection() {
    AbandonGrab();
    if (m_mode == LinkMode::SavingState)
        return;
    try {
        EndPolling();
    } catch (const CSerialException&) {
        // The adapter is gone, or took no byte for the stall limit: what is
        // left will not go out, and shutdown goes on.
    }
}

const char* ModeCommandName(LinkMode mode) {
    switch (mode) {
    case LinkMode::Capture:
        return "Comm";
    case LinkMode::Plotter:
        return "Plotter";
    case LinkMode::SavingState:
        return "Save State";
    case LinkMode::NetPrinter:
        return "Network Printer";
    case LinkMode::Off:
        break;
    }
    return "";
}

std::string ModeSwitchedOffAdvice(LinkMode mode) {
    const std::string name = ModeCommandName(mode);
    if (name.empty())
        return {};
    if (mode == LinkMode::SavingState)
        return "Save State was stopped; nothing was written. Check the cable and the adapter, "
               "then choose Save State again.";
    return name + " was switched off. Check the cable and the adapter, then switch " + name +
           " on again.";
}
