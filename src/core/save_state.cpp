#include <array>
#include <string>

#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "link/adapter_lines.h"
#include "state/state_file.h"

// Save State: the first step starts the state capture, the second ends it
// and saves the collected bytes. The instrument's answer is collected by
// the same poll as a dump, so the state capture is a link mode: it ends
// the capture or the Plotter mode, and they end it.

void CZorvikApp::StartStateCapture() {
    m_StateAnswer.clear();
    // The adapter's settings for the answer, then the instrument's state
    // request.
    StartPolling(AdapterLineTexts({AdapterLine::EoiOff, AdapterLine::Eos3, AdapterLine::AutoOn,
                                   AdapterLine::StateRequest}),
                 kPollPeriodMs, LinkMode::SavingState);
}

bool CZorvikApp::StateAnswerComplete() const {
    return m_mode == LinkMode::SavingState && !m_StateAnswer.empty() && m_nIdle >= kStateQuietTicks;
}

// The state capture's poll: the answer is collected apart from the capture
// buffer, however long the user waits before the second step.
void CZorvikApp::PollStateAnswer() {
    std::array<uint8_t, kReadChunk> chunk;
    while (const std::size_t got = m_Port.ReadAvailable(chunk.data(), chunk.size())) {
        m_nIdle = 0;
        m_nIdleTicks = 0;
        m_StateAnswer.insert(m_StateAnswer.end(), chunk.data(), chunk.data() + got);
    }
    CountIdleTick();
    if (m_pHost)
        m_pHost->SetStatusText("Buffer size: " + std::to_string(m_StateAnswer.size()) +
                               " Idle: " + std::to_string(m_nIdle));
}

void CZorvikApp::FinishStateCapture(const std::string& path) {
    if (m_mode != LinkMode::SavingState)
        return;
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_nTimer = 0;
    // A flush that fails leaves the port open and the state capture on, so
    // that the next Save State can try this step again.
    m_Port.Flush();
    m_Port.Close();
    // The capture is over whether or not the file can be written.
    m_mode = LinkMode::Off;
    WriteStateFile(path, m_StateAnswer);
}
