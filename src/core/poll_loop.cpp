#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/file_io.h"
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
    ReportFinishedSaves();
    if (m_mode == LinkMode::NetPrinter) {
        PollNetPrinter();
        return;
    }
    if (FramesPrints()) {
        PollFramed();
        return;
    }
    if (m_mode == LinkMode::SavingState) {
        PollStateAnswer();
        return;
    }
    std::array<uint8_t, kReadChunk> chunk;
    bool arrived = false;
    // Drains what has arrived; a line that has hung up raises once nothing
    // is left of it.
    while (const std::size_t got = m_Port.ReadAvailable(chunk.data(), chunk.size())) {
        m_nIdle = 0;
        m_nIdleTicks = 0;
        arrived = true;
        if (m_mode == LinkMode::Plotter)
            TakePlotterBytes({chunk.data(), got});
        else
            AppendCapture({chunk.data(), got});
    }
    if (arrived && m_mode == LinkMode::Plotter)
        AnswerPlotterQueries();
    CountIdleTick();

    if (m_pHost)
        m_pHost->ShowBufferCounters(StatusText(m_Capture.size(), m_nIdle));
    if (m_nIdle >= kIdleEmpty && !m_Capture.empty()) {
        // The dump is over: a print that waited to be whole is read now,
        // and one that cannot become a picture is kept as it came; a plot
        // read as it came is finished, and a large dump decoded to its end.
        if (m_picture.AwaitsWholePrint(m_settings.m_bClassicPicture)) {
            DecodeCapture(CaptureEnd::Whole);
            if (!m_picture.Error().empty())
                KeepUnreadDump();
        } else if (LivePlotLanguage()) {
            DecodeCapture(CaptureEnd::Whole);
        } else if (m_Capture.size() != static_cast<std::size_t>(m_nDecoded)) {
            DecodeCapture();
        }
        m_Capture.clear();
        m_bPlotGoesOn = false;
        if (!m_picture.m_bNewPage && m_pHost)
            m_pHost->DumpArrivalEnded();
    }
    if (DecodeDue())
        DecodeCapture();
    if (arrived && m_pHost)
        m_pHost->DumpProgress(m_Capture.size(), PictureRows());
    else if (m_pHost && m_picture.m_bNewPage && !m_bShowingDocument && m_nIdle >= 1 &&
             m_nIdle < kIdleSave)
        m_pHost->DumpSettling((kIdleSave - m_nIdle) * kPollPeriodMs / 1000); // quiet: it ends
    // An opened document's picture is a file already: no dump is made of it.
    if (m_nIdle >= kIdleSave && m_picture.m_bNewPage && !m_bShowingDocument)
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

bool CZorvikApp::DecodeDue() const {
    const std::size_t size = m_Capture.size();
    const auto decoded = static_cast<std::size_t>(m_nDecoded);
    if (size == decoded)
        return false;
    return m_settings.m_bClassicPicture || size <= kEagerDecodeBytes || size < decoded ||
           size - decoded >= decoded / 4;
}

// A peer that never pauses would grow the buffer without end: at the limit
// the picture is saved when it holds a page, and the buffer starts again.
// A plot that the Plotter mode reads as it comes goes on in the next piece,
// drawn with the plotter's state (its pen, its scaling, the line it draws).
void CZorvikApp::EmptyFullCapture() {
    const bool plotGoesOn = LivePlotLanguage() != nullptr;
    DecodeCapture();
    if (m_picture.m_bNewPage)
        SaveDump();
    const std::size_t size = m_Capture.size();
    m_Capture.clear();
    m_nDecoded = 0;
    m_Framer.Reset();
    if (plotGoesOn)
        m_Plotter.ClearDrawing();
    m_bPlotGoesOn = plotGoesOn;
    if (m_pHost)
        m_pHost->ReportWarning("Capture buffer full at " + std::to_string(size) +
                               " bytes without a pause: emptied");
}

DumpNameFields CZorvikApp::DumpFields() const {
    return DumpNameFields::At(m_picture.CapturedAt().value_or(std::chrono::system_clock::now()),
                              m_settings.m_nGpibId);
}

std::string CZorvikApp::DumpFileName(int number) const {
    return NumberedDumpName(m_settings.m_strDumpFile, number, DumpFields());
}

// Takes the next free dump number and stores it as the dump counter: the
// name of dump image it gives, or nullopt (said to the host) when there is
// no free name.
std::optional<std::string> CZorvikApp::TakeDumpName() {
    // One set of fields for the search and the name, so both agree.
    const DumpNameFields fields = DumpFields();
    const std::optional<int> number = FreeDumpNumber(
        m_settings.m_strDumpFile, NextDumpNumber(m_settings.m_nLastDump), kMaxDumpTries, fields);
    if (!number) {
        if (m_pHost)
            m_pHost->DumpNotSaved("Dump not saved: no free name for " + m_settings.m_strDumpFile);
        return std::nullopt;
    }
    if (const auto stored = StoreLastDump(*number); !stored && m_pHost)
        m_pHost->ReportWarning("Dump counter not stored: " + stored.error());
    return NumberedDumpName(m_settings.m_strDumpFile, *number, fields);
}

void CZorvikApp::SaveDump() {
    m_picture.m_bNewPage = false;
    const std::optional<std::string> name = TakeDumpName();
    if (!name)
        return;
    // The saved image says when and where it was captured.
    m_nShownDump = m_settings.m_nLastDump;
    if (const std::optional<Plot>& plot = CapturedPlot()) {
        // A plot may take long to draw: it is drawn and written apart, so
        // that no tick waits for it.
        PlotImageOptions plotOptions = PlotOptions(CaptureCaption());
        plotOptions.page.info = CaptureInfo();
        m_PlotSaves.Start(m_settings.m_nLastDump,
                          [drawn = *plot, path = *name, options = std::move(plotOptions)] {
                              return SaveDumpPlot(drawn, path, options);
                          });
        return;
    }
    PageOptions page = PrintedPage(CaptureCaption());
    page.info = CaptureInfo();
    ReportSave(m_settings.m_nLastDump, SaveDumpPicture(ShownDots(), *name, page));
}

void CZorvikApp::ReportSave(int number, const tl::expected<std::string, std::string>& saved) {
    // A plot's save may end after the next capture began: only the shown
    // capture's image names the document.
    if (saved && m_nShownDump == number)
        m_strSavedImage = *saved;
    if (!m_pHost)
        return;
    if (saved)
        m_pHost->DumpSaved(*saved);
    else
        m_pHost->DumpNotSaved("Dump " + std::to_string(number) + " not saved: " + saved.error());
}

void CZorvikApp::ReportFinishedSaves(bool wait) {
    for (const BackgroundSaves::Finished& save : m_PlotSaves.Collect(wait))
        ReportSave(save.number, save.result);
}

// A print that could not become a picture (PostScript with no Ghostscript,
// a damaged image file) is written as it came, under the next dump number
// with the extension of its language, so that it can be opened again once
// it can be read.
void CZorvikApp::KeepUnreadDump() {
    const std::optional<std::string> image = TakeDumpName();
    if (!image)
        return;
    const PrinterLanguage* language = CapturedLanguage();
    const std::string extension = language ? "." + std::string(language->name) : ".dump";
    const std::string name =
        image->substr(0, image->size() - PathExtension(*image).size()) + extension;
    std::error_code ignored; // a folder that cannot be made fails the write below
    std::filesystem::create_directories(std::filesystem::path(name).parent_path(), ignored);
    const auto written = CommitFile(name, m_Capture);
    if (!m_pHost)
        return;
    if (written)
        m_pHost->DumpSaved(name);
    else
        m_pHost->DumpNotSaved("Dump " + std::to_string(m_settings.m_nLastDump) +
                              " not kept: " + written.error().text);
}

void CZorvikApp::OnTimer(uint32_t timerId) {
    if (timerId == 0)
        return;
    // While Get Screen waits for its reply, the reply is read on its own
    // timer, and the mode's poll leaves the line to it.
    if (m_Grab) {
        if (timerId == m_nGrabTimer) {
            try {
                GrabTick();
            } catch (const CException& error) {
                EndGrabAfterFailure(error);
            }
        }
        return;
    }
    if (timerId != m_nTimer)
        return;
    try {
        PollPort();
    } catch (const CSerialException& error) {
        // Asked to stop while the tick waited on the line: the tick ends
        // here, and whoever stops switches the mode off, keeping what came.
        if (!error.AskedToStop())
            StopAfterTickFailure(error);
    } catch (const CException& error) {
        StopAfterTickFailure(error);
    }
}

void CZorvikApp::StopAfterTickFailure(const CException& error) {
    // Stop the timer first, so the failure is reported once, not per tick.
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_nTimer = 0;
    if (m_pHost)
        m_pHost->WatchLine(-1);
    m_Port.Close();
    // What arrived before the line was cut off is not lost: a print whose
    // end was seen (the line went while it settled) is saved as its image,
    // and a print cut short is kept as it came, as a partial dump document
    // beside the images.
    const LinkMode ended = std::exchange(m_mode, LinkMode::Off);
    const bool keep =
        (ended == LinkMode::Capture || ended == LinkMode::Plotter) && !m_settings.m_bClassicPicture;
    ReportFinishedSaves(true);
    if (!m_pHost)
        return;
    m_pHost->DumpArrivalEnded();
    // The status says so at once: the box below waits for the user.
    m_pHost->SetStatusText("Connection off: " + error.ReportText());
    // The window's user switches the mode on again; zorvik-cli just ends.
    const std::string advice = m_pHost->HasMainWindow() ? ModeSwitchedOffAdvice(ended) : "";
    m_pHost->ReportError(advice.empty() ? error.ReportText() : error.ReportText() + "\n" + advice);
    if (keep && m_Framer.Ended())
        KeepCaptureInHand();
    else if (keep)
        KeepPartialDump();
}
