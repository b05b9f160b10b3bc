#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "capture/dump_name.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "present/image_export.h"

namespace {

// Quiet ticks: the tick reaching kIdleEmpty empties the buffer, the one
// reaching kIdleSave saves the dump image.
constexpr uint32_t kIdleEmpty = 6;
constexpr uint32_t kIdleSave = 7;

std::string StatusText(std::size_t size, uint32_t idle) {
    return "Buffer size: " + std::to_string(size) + " Idle: " + std::to_string(idle);
}

} // namespace

void CZorvikApp::PollPort() {
    std::array<uint8_t, kReadChunk> chunk;
    bool arrived = false;
    // Drains what has arrived; a line that has hung up raises once nothing
    // is left of it.
    while (const std::size_t got = m_Port.ReadAvailable(chunk.data(), chunk.size())) {
        m_nIdle = 0;
        m_nIdleTicks = 0;
        arrived = true;
        AppendCapture({chunk.data(), got});
    }
    if (arrived && m_mode == LinkMode::Plotter)
        AnswerPlotterQueries();
    CountIdleTick();

    if (m_pHost)
        m_pHost->SetStatusText(StatusText(m_Capture.size(), m_nIdle));
    if (m_nIdle >= kIdleEmpty && !m_Capture.empty()) {
        m_Capture.clear();
        if (!m_bNewPage && m_pHost)
            m_pHost->DumpArrivalEnded();
    }
    if (m_Capture.size() != static_cast<std::size_t>(m_nDecoded))
        DecodeCapture();
    if (arrived && m_pHost)
        m_pHost->DumpProgress(m_Capture.size(), m_nRows);
    if (m_nIdle >= kIdleSave && m_bNewPage)
        SaveDump();
}

// The idle count goes up once per capture poll period, however often the
// mode polls the port, so that a dump ends after the same quiet time in
// every mode.
void CZorvikApp::CountIdleTick() {
    const unsigned ticksPerIdle = std::max(1u, kPollPeriodMs / std::max(1u, m_nPollPeriodMs));
    if (++m_nIdleTicks < ticksPerIdle)
        return;
    m_nIdleTicks = 0;
    ++m_nIdle;
}

// A peer that never pauses would grow the buffer without end: at the limit
// the picture is saved when it holds a page, and the buffer starts again.
void CZorvikApp::EmptyFullCapture() {
    DecodeCapture();
    if (m_bNewPage)
        SaveDump();
    const std::size_t size = m_Capture.size();
    m_Capture.clear();
    m_nDecoded = 0;
    if (m_pHost)
        m_pHost->ReportWarning("Capture buffer full at " + std::to_string(size) +
                               " bytes without a pause: emptied");
}

DumpNameFields CZorvikApp::DumpFields() const {
    return DumpNameFields::At(m_tCaptured.value_or(std::chrono::system_clock::now()),
                              m_settings.m_nGpibId);
}

std::string CZorvikApp::DumpFileName(int number) const {
    return NumberedDumpName(m_settings.m_strDumpFile, number, DumpFields());
}

void CZorvikApp::SaveDump() {
    m_bNewPage = false;
    // One set of fields for the search and the name, so both agree.
    const DumpNameFields fields = DumpFields();
    const std::optional<int> number = FreeDumpNumber(
        m_settings.m_strDumpFile, NextDumpNumber(m_settings.m_nLastDump), kMaxDumpTries, fields);
    if (!number) {
        if (m_pHost)
            m_pHost->DumpNotSaved("Dump not saved: no free name for " + m_settings.m_strDumpFile);
        return;
    }
    const int dump = *number;
    if (const auto stored = StoreLastDump(dump); !stored && m_pHost)
        m_pHost->ReportWarning("Dump counter not stored: " + stored.error());
    const std::string name = NumberedDumpName(m_settings.m_strDumpFile, dump, fields);
    const auto saved = m_Plot ? SaveDumpPlot(*m_Plot, name, PlotOptions(CaptureCaption()))
                              : SaveDumpImage(Raster(), name, PrintedPage(CaptureCaption()));
    if (!m_pHost)
        return;
    if (saved)
        m_pHost->DumpSaved(*saved);
    else
        m_pHost->DumpNotSaved("Dump " + std::to_string(dump) + " not saved: " + saved.error());
}

void CZorvikApp::OnTimer(uint32_t timerId) {
    if (timerId == 0 || timerId != m_nTimer)
        return;
    try {
        PollPort();
    } catch (const CException& error) {
        StopAfterTickFailure(error);
    }
}

void CZorvikApp::StopAfterTickFailure(const CException& error) {
    // Stop the timer first, so the failure is reported once, not per tick.
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_nTimer = 0;
    m_Port.Close();
    m_mode = LinkMode::Off;
    if (!m_pHost)
        return;
    m_pHost->DumpArrivalEnded();
    // The status says so at once: the box below waits for the user.
    m_pHost->SetStatusText("Connection off: " + error.ReportText());
    m_pHost->ReportError(error.ReportText());
}
