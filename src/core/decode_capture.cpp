#include "core/app_host.h"
#include "core/zorvik_app.h"

void CZorvikApp::DecodeCapture(CaptureEnd end) {
    m_nDecoded = static_cast<int32_t>(m_Capture.size());
    if (m_bShowingDocument) {
        // An opened document stays on screen until the capture has bytes
        // to show; then the capture takes the view back.
        if (m_Capture.empty())
            return;
        m_bShowingDocument = false;
        m_Document.clear();
        m_Document.shrink_to_fit();
        StartNewPicture();
    }
    // The Plotter mode's plot is drawn as it is read, not read again.
    if (const PrinterLanguage* plot = LivePlotLanguage()) {
        if (end == CaptureEnd::Whole)
            m_Plotter.Finish();
        ShowDecoded(m_picture.ShowPlot(m_Plotter.Current(), *plot, m_Capture.size()));
        return;
    }
    ShowDecoded(m_picture.Decode(m_Capture, end, m_settings.m_bClassicPicture, m_PostScriptLimits));
}

// Tells the host what the user should hear of a decode and repaints.
void CZorvikApp::ShowDecoded(const std::vector<std::string>& news) {
    if (m_pHost)
        for (const std::string& text : news)
            m_pHost->ReportWarning(text);
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

void CZorvikApp::ShowDocument(std::vector<uint8_t> bytes) {
    StartNewPicture();
    if (m_settings.m_bClassicPicture) {
        if (!bytes.empty()) {
            LoadCapture(std::move(bytes));
            DecodeCapture(CaptureEnd::Whole);
        }
        return;
    }
    m_Document = std::move(bytes);
    m_bShowingDocument = true;
    if (m_Document.empty())
        return;
    ShowDecoded(m_picture.Decode(m_Document, CaptureEnd::Whole, false, m_PostScriptLimits));
}

void CZorvikApp::ShowNoDocument() {
    m_bShowingDocument = false;
    m_Document.clear();
    m_Document.shrink_to_fit();
    StartNewPicture();
}

void CZorvikApp::AppendCapture(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return;
    // The buffer was emptied after the last dump (or at switch-on): these
    // are the next dump's first bytes. The earlier picture stayed on
    // screen until now.
    if (m_Capture.empty()) {
        m_picture.SetCapturedAt(std::chrono::system_clock::now());
        ++m_nCapturesBegun;
        m_strSavedImage.clear();
        m_nShownDump.reset();
        m_strCaptureSource = CaptureSource();
        StartNewPicture();
    }
    m_Capture.insert(m_Capture.end(), bytes.begin(), bytes.end());
    m_bReceivedInMode = true;
    if (m_Capture.size() >= m_nCaptureLimit)
        EmptyFullCapture();
}

// Where the dump in hand comes from: the instrument's address, or in the
// Plotter mode the plotter's that the instrument plots to, and the port.
std::string CZorvikApp::CaptureSource() const {
    const std::string address =
        m_mode == LinkMode::Plotter
            ? "plotter address " + std::to_string(m_settings.m_nPlotterAddress)
            : "GPIB address " + std::to_string(m_settings.m_nGpibId);
    return m_Port.IsOpen() ? address + " on " + m_Port.Name() : address;
}

PictureInfo CZorvikApp::CaptureInfo() const {
    if (!m_picture.CapturedAt())
        return {};
    return {m_picture.CapturedAt(), m_strCaptureSource, m_strIdentity};
}
