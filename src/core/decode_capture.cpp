#include "core/app_host.h"
#include "core/zorvik_app.h"

void CZorvikApp::DecodeCapture(CaptureEnd end) {
    m_nDecoded = static_cast<int32_t>(m_Capture.size());
    const std::vector<std::string> news =
        m_picture.Decode(m_Capture, end, m_settings.m_bClassicPicture, m_PostScriptLimits);
    if (m_pHost)
        for (const std::string& text : news)
            m_pHost->ReportWarning(text);
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

void CZorvikApp::AppendCapture(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return;
    // The buffer was emptied after the last dump (or at switch-on): these
    // are the next dump's first bytes. The earlier picture stayed on
    // screen until now.
    if (m_Capture.empty()) {
        m_picture.SetCapturedAt(std::chrono::system_clock::now());
        m_nPlotterAnswered = 0;
        StartNewPicture();
    }
    m_Capture.insert(m_Capture.end(), bytes.begin(), bytes.end());
    if (m_Capture.size() >= m_nCaptureLimit)
        EmptyFullCapture();
}
