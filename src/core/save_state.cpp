#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "link/adapter_lines.h"
#include "state/state_file.h"

namespace {

// What the first step sends: the adapter's settings for the answer, then
// the instrument's state request. Each line in one write.
constexpr AdapterLine kStateRequestLines[] = {AdapterLine::EoiOff, AdapterLine::Eos3,
                                              AdapterLine::AutoOn, AdapterLine::StateRequest};

} // namespace

// Save State: the first command starts the state capture, the second ends it
// and saves the collected bytes. An open "Comm" connection or the Plotter
// mode is switched off first, since all use the port and the poll timer.
void CZorvikApp::OnSaveState() {
    if (m_bConnected)
        OnComm();
    if (m_bPlotter)
        OnPlotter();
    if (!m_bSavingState)
        StartStateCapture();
    else
        FinishStateCapture();
}

// Opens the port, asks the instrument for its state and starts the poll
// that collects the answer into the capture buffer. A failure leaves no
// timer running and the state capture not started.
void CZorvikApp::StartStateCapture() {
    m_Capture.clear();
    m_nDecoded = 0;
    m_Port.Open(m_settings.m_strPort);
    for (AdapterLine line : kStateRequestLines)
        SendAdapterLine(m_Port, line);
    m_Port.Flush();
    m_nTimer = m_pHost ? m_pHost->StartTimer(kPollPeriodMs) : 0;
    m_bSavingState = true;
}

// Stops the poll, closes the port and writes what the capture buffer holds
// to the file the user names. A failing flush leaves the state capture in
// progress, so the next Save State tries this step again.
void CZorvikApp::FinishStateCapture() {
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_Port.Flush();
    m_Port.Close();
    const auto path =
        m_pHost ? m_pHost->AskSaveFileName({"Filename for save (*.dat)", {"*.dat"}}) : std::nullopt;
    // The capture is over whether or not the file can be written.
    m_bSavingState = false;
    if (path)
        WriteStateFile(*path, m_Capture);
}
