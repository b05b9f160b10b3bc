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
    m_nPlotterAnswered = 0;
    m_nIdleTicks = 0;
    m_Port.Open(m_settings.m_strPort);
    for (const std::string& line : lines)
        m_Port.Write(line.data(), line.size());
    if (DrainsSwitchOnLines(mode))
        m_Port.Flush();
    m_nPollPeriodMs = periodMs;
    m_nTimer = m_pHost ? m_pHost->StartTimer(periodMs) : 0;
    m_mode = mode;
}

void CZorvikApp::EndPolling() {
    switch (std::exchange(m_mode, LinkMode::Off)) {
    case LinkMode::Off:
        return;
    case LinkMode::Plotter:
        CloseLink(kPlotterClosingLines);
        return;
    case LinkMode::Capture:
    case LinkMode::SavingState:
        CloseLink({});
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
    if (m_pHost)
        m_pHost->DumpArrivalEnded();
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
    if (m_mode == LinkMode::Capture)
        EndPolling();
    else
        StartPolling(AdapterLineTexts({AdapterLine::EotDisable, AdapterLine::AutoCrLf,
                                       AdapterLine::Identify, AdapterLine::LocalCrLf}),
                     kPollPeriodMs, LinkMode::Capture);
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
