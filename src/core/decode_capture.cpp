#include <algorithm>
#include <ctime>

#include "capture/extended_decoder.h"
#include "capture/hpgl_parser.h"
#include "capture/image_files.h"
#include "capture/pcl_picture.h"
#include "capture/plot_detector.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "present/dot_image.h"
#include "present/mono_picture.h"
#include "present/print_decoder.h"

void CZorvikApp::DecodeCapture(CaptureEnd end) {
    m_nDecoded = static_cast<int32_t>(m_Capture.size());
    ++m_nPictureDecodes;
    if (m_settings.m_bClassicPicture) {
        DecodeClassic();
    } else if (!m_Capture.empty()) {
        const std::optional<RecognisedLanguage> found = RecogniseLanguage(m_Capture);
        const PrinterLanguage* language = found ? found->language : nullptr;
        if (language != m_pLanguage) {
            // The dump's first bytes said too little: what was made of
            // them is no part of this language's picture.
            m_Dots.reset();
            m_PictureWarnings.clear();
            m_strPictureError.clear();
            m_nPictureBytes = 0;
        }
        m_pLanguage = language;
        const std::span<const uint8_t> print =
            std::span<const uint8_t>(m_Capture).subspan(found ? found->start : 0);
        if (!language || language->name == "pcl")
            DecodePclRaster(print);
        else if (language->picture == PrinterLanguage::Picture::Plot)
            DecodePlot(print);
        else
            DecodeOtherLanguage(print, end);
    }
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

// HP-GL from a plotting instrument: a plot that has drawn anything is a
// page, saved as a raster page is.
void CZorvikApp::DecodePlot(std::span<const uint8_t> print) {
    m_Plot = ParseHpgl(print);
    m_bNewPage = m_bNewPage || m_Plot->HasDrawn();
}

// Every dump is PCL raster or an HP-GL plot, as the program always read it.
void CZorvikApp::DecodeClassic() {
    if (const auto start = FindPlotStart(m_Capture)) {
        DecodePlot(std::span<const uint8_t>(m_Capture).subspan(*start));
    } else if (!m_Capture.empty()) {
        m_Plot.reset();
        DecodeRaster(m_Capture, RasterState{m_Screen, m_nRows, m_nWidth, m_bNewPage});
    }
}

// The whole buffer is read again into the screen raster, keeping the
// planes of a colour print beside it.
void CZorvikApp::DecodePclRaster(std::span<const uint8_t> print) {
    m_Plot.reset();
    m_Dots.reset();
    m_PclColour = {};
    const ExtendedDecodeResult result = DecodeRasterExtended(
        print, RasterState{m_Screen, m_nRows, m_nWidth, m_bNewPage}, &m_PclColour);
    m_PclDpi = {result.resolution, result.resolution};
    m_PictureWarnings.clear();
    if (result.unknownMode >= 0)
        m_PictureWarnings.push_back(UnknownModeWarning(result.unknownMode));
    ReportUnknownMode(result.unknownMode);
}

// A print in a language of its own dots, or an image file or PostScript
// print, which is read once it is whole (and once for each length).
void CZorvikApp::DecodeOtherLanguage(std::span<const uint8_t> print, CaptureEnd end) {
    m_Plot.reset();
    const PrinterLanguage& language = *m_pLanguage;
    if (language.picture != PrinterLanguage::Picture::Dots) {
        const std::optional<std::size_t> length = FileLength(print);
        if (length && *length <= print.size())
            print = print.first(*length);
        else if (end == CaptureEnd::Arriving)
            return;
        if (print.size() == m_nPictureBytes)
            return;
    }
    m_nPictureBytes = print.size();
    const tl::expected<DecodedDump, std::string> decoded =
        DecodePrint(language, print, m_PostScriptLimits);
    if (!decoded) {
        m_Dots.reset();
        m_PictureWarnings.clear();
        m_strPictureError = decoded.error();
        if (m_pHost)
            m_pHost->ReportWarning(m_strPictureError);
        return;
    }
    m_strPictureError.clear();
    m_Dots = decoded->dots.picture;
    m_PictureWarnings = decoded->dots.warnings;
    m_bNewPage = m_bNewPage || !m_Dots->IsNull();
}

bool CZorvikApp::AwaitsWholePrint() const {
    return !m_settings.m_bClassicPicture && m_pLanguage &&
           (m_pLanguage->picture == PrinterLanguage::Picture::ImageFile ||
            m_pLanguage->picture == PrinterLanguage::Picture::PostScript);
}

DotPicture CZorvikApp::PictureDots() const {
    if (m_Dots)
        return *m_Dots;
    const uint32_t rows = std::min<uint32_t>(
        m_nRows,
        static_cast<uint32_t>(m_settings.m_bClassicPicture ? kScreenRows : m_Screen.Rows()));
    if (rows == 0 || m_nWidth <= 0)
        return {};
    if (m_settings.m_bClassicPicture)
        return DotsFromMono(RenderPictureBits({m_Screen, m_nRows, m_nWidth, true, 0}));
    return PclPicture(m_Screen, rows, m_nWidth, m_PclColour, m_PclDpi);
}

DotPicture CZorvikApp::ShownDots() const {
    if (m_settings.m_bClassicPicture)
        return DotsFromMono(RenderPictureBits(Raster()));
    return LookedDots(PictureDots(), Look());
}

uint32_t CZorvikApp::PictureRows() const {
    return m_Dots ? static_cast<uint32_t>(m_Dots->height) : m_nRows;
}

// Rows in a compression mode the decoder does not know are left blank; the
// user hears of it once per dump.
void CZorvikApp::ReportUnknownMode(int mode) {
    if (mode < 0 || mode == m_nReportedMode)
        return;
    m_nReportedMode = mode;
    if (m_pHost)
        m_pHost->ReportWarning(UnknownModeWarning(mode));
}

void CZorvikApp::StartNewPicture() {
    // The classic setting keeps a raster's rows, never a plot.
    m_Plot.reset();
    ++m_nPictureDecodes;
    if (m_settings.m_bClassicPicture)
        return;
    m_Screen.Clear();
    m_nReportedMode = -1;
    m_nRows = 0;
    m_nWidth = 0;
    m_bNewPage = false;
    m_pLanguage = nullptr;
    m_Dots.reset();
    m_PclColour = {};
    m_PclDpi = {};
    m_PictureWarnings.clear();
    m_strPictureError.clear();
    m_nPictureBytes = 0;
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
