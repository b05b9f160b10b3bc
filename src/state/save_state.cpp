#include "app/app_host.h"
#include "app/zorvik_app.h"
#include "link/adapter_lines.h"
#include "state/state_file.h"

namespace {

// What the first step sends: the adapter's settings for the answer, then
// the instrument's state request. Each line in one write.
constexpr AdapterLine kStateRequestLines[] = {AdapterLine::EoiOff, AdapterLine::Eos3,
                                              AdapterLine::AutoOn, AdapterLine::StateRequest};

// Opens the port, asks the instrument for its state and starts the poll
// that collects the answer into the capture buffer. A failure leaves no
// timer running and the state capture not started.
void StartStateCapture(CZorvikApp& app) {
    app.m_Capture.clear();
    app.m_nDecoded = 0;
    app.m_Port.Open(app.m_strPort);
    for (AdapterLine line : kStateRequestLines)
        SendAdapterLine(app.m_Port, line);
    app.m_Port.Flush();
    IAppHost* host = app.Host();
    app.m_nTimer = host ? host->StartTimer(CZorvikApp::kPollPeriodMs) : 0;
    app.m_bSavingState = true;
}

// Stops the poll, closes the port and writes what the capture buffer holds
// to the file the user names. A failing flush leaves the state capture in
// progress, so the next Save State tries this step again.
void FinishStateCapture(CZorvikApp& app) {
    IAppHost* host = app.Host();
    if (host)
        host->KillTimer(app.m_nTimer);
    app.m_Port.Flush();
    app.m_Port.Close();
    const auto path =
        host ? host->AskSaveFileName({"Filename for save (*.dat)", {"*.dat"}}) : std::nullopt;
    // The capture is over whether or not the file can be written.
    app.m_bSavingState = false;
    if (path)
        WriteStateFile(*path, app.m_Capture);
}

} // namespace

// Save State: the first command starts the state capture, the second ends it
// and saves the collected bytes. An open "Comm" connection is switched off
// first, since both use the port and the poll timer.
void CZorvikApp::OnSaveState() {
    if (m_bConnected)
        OnComm();
    if (!m_bSavingState)
        StartStateCapture(*this);
    else
        FinishStateCapture(*this);
}
