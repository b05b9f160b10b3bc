#include <ctime>

#include "capture/extended_decoder.h"
#include "capture/hpgl_parser.h"
#include "capture/plot_detector.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"

void CZorvikApp::DecodeCapture() {
    m_nDecoded = static_cast<int32_t>(m_Capture.size());
    if (const auto start = FindPlotStart(m_Capture)) {
        // HP-GL from a plotting instrument: a plot that has drawn anything
        // is a page, saved as a raster page is.
        m_Plot = ParseHpgl(std::span<const uint8_t>(m_Capture).subspan(*start));
        m_bNewPage = m_bNewPage || m_Plot->HasDrawn();
    } else if (!m_Capture.empty()) {
        m_Plot.reset();
        const RasterState state{m_Screen, m_nRows, m_nWidth, m_bNewPage};
        if (m_settings.m_bClassicPicture)
            DecodeRaster(m_Capture, state);
        else
            ReportUnknownMode(DecodeRasterExtended(m_Capture, state).unknownMode);
    }
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

// Rows in a compression mode the decoder does not know are left blank; the
// user hears of it once per dump.
void CZorvikApp::ReportUnknownMode(int mode) {
    if (mode < 0 || mode == m_nReportedMode)
        return;
    m_nReportedMode = mode;
    if (m_pHost)
        m_pHost->ReportWarning("Rows in unknown compression mode " + std::to_string(mode) +
                               " left blank");
}

void CZorvikApp::StartNewPicture() {
    // The classic setting keeps a raster's rows, never a plot.
    m_Plot.reset();
    if (m_settings.m_bClassicPicture)
        return;
    m_Screen.Clear();
    m_nReportedMode = -1;
    m_nRows = 0;
    m_nWidth = 0;
    m_bNewPage = false;
}

void CZorvikApp::AppendCapture(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return;
    // The buffer was emptied after the last dump (or at switch-on): these
    // are the next dump's first bytes. The earlier picture stayed on
    // screen until now.
    if (m_Capture.empty()) {
        m_tCaptured = std::chrono::system_clock::now();
        m_nPlotterAnswered = 0;
        StartNewPicture();
    }
    m_Capture.insert(m_Capture.end(), bytes.begin(), bytes.end());
    if (m_Capture.size() >= m_nCaptureLimit)
        EmptyFullCapture();
}

std::string CZorvikApp::CaptureCaption() const {
    if (!m_tCaptured)
        return {};
    const std::time_t when = std::chrono::system_clock::to_time_t(*m_tCaptured);
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "Captured %Y-%m-%d %H:%M:%S", &local);
    return text;
}
