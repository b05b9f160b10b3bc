// The capture outside the classic behaviour: prints are cut where their
// own stream says they end, and a print is saved once the settle time (after
// its end mark) or the quiet time (with no end mark) has passed without a
// new byte. The line is read as bytes arrive, not once per poll period.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "base/exception.h"
#include "base/file_io.h"
#include "capture/dump_name.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "present/dump_document.h"

bool CZorvikApp::FramesPrints() const {
    return m_mode == LinkMode::Capture && !m_settings.m_bClassicPicture;
}

void CZorvikApp::PollFramed() {
    std::array<uint8_t, kReadChunk> chunk;
    bool arrived = false;
    while (const std::size_t got = m_Port.ReadAvailable(chunk.data(), chunk.size())) {
        // The poll that read bytes counts as the first idle tick.
        m_nIdle = 1;
        m_nIdleTicks = 0;
        arrived = true;
        m_tLastByte = std::chrono::steady_clock::now();
        AppendCapture({chunk.data(), got});
        CutFramedPrints();
    }
    if (!arrived)
        CountIdleTick();
    // The poll runs many times a second: the status is given when it changes.
    std::string status =
        "Buffer size: " + std::to_string(m_Capture.size()) + " Idle: " + std::to_string(m_nIdle);
    if (m_pHost && status != m_strFramedStatus)
        m_pHost->ShowBufferCounters(status);
    m_strFramedStatus = std::move(status);
    if (DecodeDue())
        DecodeCapture();
    if (arrived && m_pHost)
        m_pHost->DumpProgress(m_Capture.size(), PictureRows());
    const auto now = std::chrono::steady_clock::now();
    if (const auto at = PrintCompleteAt(); at && now >= *at)
        EndPrintInHand();
    else if (at && !arrived)
        NoteSettling(*at, now);
}

// The print in hand waits for its settle or quiet time: once its end was
// seen, or the line has been quiet a second, the status counts down to the
// save.
void CZorvikApp::NoteSettling(std::chrono::steady_clock::time_point at,
                              std::chrono::steady_clock::time_point now) {
    if (!m_pHost || !m_tLastByte)
        return;
    if (!m_Framer.Ended() && now - *m_tLastByte < std::chrono::seconds(1))
        return;
    const auto left = std::chrono::ceil<std::chrono::seconds>(at - now);
    m_pHost->DumpSettling(static_cast<unsigned>(std::max<long long>(1, left.count())));
}

// Each print whose end and the next one's beginning the buffer holds is
// taken out of it, decoded whole and saved; the rest begins the next dump.
void CZorvikApp::CutFramedPrints() {
    while (const std::optional<std::size_t> length = m_Framer.Update(m_Capture)) {
        std::vector<uint8_t> rest(m_Capture.begin() + static_cast<std::ptrdiff_t>(*length),
                                  m_Capture.end());
        m_Capture.resize(*length);
        // The next print's bytes came with the last ones read: its quiet
        // or settle time runs from then.
        const auto lastByte = m_tLastByte;
        EndPrintInHand();
        AppendCapture(rest);
        m_tLastByte = lastByte;
    }
}

std::optional<std::chrono::steady_clock::time_point> CZorvikApp::PrintCompleteAt() const {
    if (m_Capture.empty() || !m_tLastByte)
        return std::nullopt;
    if (m_Framer.Ended())
        return *m_tLastByte + std::chrono::milliseconds(m_settings.m_nEndSettleMs);
    return *m_tLastByte + std::chrono::seconds(m_settings.m_nQuietSeconds);
}

// The print in hand is complete: decoded as a whole, saved when it holds a
// page or a plot (or kept as it came when its language gave no picture),
// and the buffer emptied for the next.
void CZorvikApp::EndPrintInHand() {
    if (!m_Capture.empty()) {
        DecodeCapture(CaptureEnd::Whole);
        if (!m_picture.Error().empty() && m_picture.AwaitsWholePrint(m_settings.m_bClassicPicture))
            KeepUnreadDump();
        else if (m_picture.m_bNewPage)
            SaveDump();
        else if (m_pHost)
            m_pHost->DumpArrivalEnded();
    }
    m_Capture.clear();
    m_nDecoded = 0;
    m_Framer.Reset();
    m_tLastByte.reset();
}

namespace {

// Bytes an instrument answers with (its identity): no print to keep.
bool OnlyAnswerText(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) {
        return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == '\t';
    });
}

} // namespace

void CZorvikApp::KeepCaptureInHand() {
    if (m_Capture.empty())
        return;
    DecodeCapture(CaptureEnd::Whole);
    if (m_picture.m_bNewPage)
        SaveDump();
    else if (!m_picture.Error().empty() &&
             m_picture.AwaitsWholePrint(m_settings.m_bClassicPicture) && m_Framer.Ended())
        // A whole image file or PostScript print that could not be read.
        KeepUnreadDump();
    else if (m_mode == LinkMode::Plotter || !OnlyAnswerText(m_Capture))
        // An image file cut short is no image: it is kept as it came, as
        // is a plot that has not drawn yet (HP-GL is text, but no answer).
        KeepPartialDump();
    m_Capture.clear();
    m_nDecoded = 0;
    m_Framer.Reset();
    m_tLastByte.reset();
}

// A name beside the dump images that no file has: the next image's name
// with its extension replaced by "-partial.pcl" (then "-partial-2.pcl", ...).
std::string CZorvikApp::PartialDumpName() const {
    const std::string image = DumpFileName(NextDumpNumber(m_settings.m_nLastDump));
    const std::string stem = image.substr(0, image.size() - PathExtension(image).size());
    std::error_code ec;
    std::string name = stem + "-partial.pcl";
    for (int n = 2; std::filesystem::exists(name, ec); ++n)
        name = stem + "-partial-" + std::to_string(n) + ".pcl";
    return name;
}

void CZorvikApp::KeepPartialDump() {
    if (m_Capture.empty())
        return;
    const std::string path = PartialDumpName();
    const std::string what =
        "the " + std::to_string(m_Capture.size()) + " bytes received of the unfinished dump are ";
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        WriteDumpDocument(path, m_Capture);
        if (m_pHost)
            m_pHost->ReportWarning(what + "saved in " + path);
    } catch (const CException& error) {
        if (m_pHost)
            m_pHost->ReportWarning(what + "lost: " + error.ReportText());
    }
    m_Capture.clear();
    m_nDecoded = 0;
}

void CZorvikApp::TakeWholePrint(std::vector<uint8_t> print, const std::string& from) {
    if (print.empty())
        return;
    m_Capture.clear();
    m_nDecoded = 0;
    AppendCapture(print);
    m_strCaptureSource = "a network printer job from " + from;
    if (m_pHost)
        m_pHost->SetStatusText("Print from " + from + ": " + std::to_string(print.size()) +
                               " bytes");
    EndPrintInHand();
}
