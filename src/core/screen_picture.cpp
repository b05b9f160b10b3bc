#include "core/screen_picture.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "capture/hpgl_parser.h"
#include "capture/image_files.h"
#include "capture/pcl_picture.h"
#include "capture/plot_detector.h"
#include "capture/raster_decoder.h"
#include "present/dot_image.h"
#include "present/mono_picture.h"
#include "present/print_decoder.h"

std::vector<std::string> ScreenPicture::Decode(std::span<const uint8_t> print, CaptureEnd end,
                                               bool classic, const PostScriptLimits& limits) {
    std::vector<std::string> news;
    m_nDecodedBytes = print.size();
    ++m_nDecodes;
    if (classic) {
        DecodeClassic(print);
    } else if (!print.empty()) {
        const std::optional<RecognisedLanguage> found = RecogniseLanguage(print);
        const PrinterLanguage* language = found ? found->language : nullptr;
        if (language != m_pLanguage) {
            // The print's first bytes said too little: what was made of
            // them is no part of this language's picture.
            m_Dots.reset();
            m_Warnings.clear();
            m_strError.clear();
            m_nPictureBytes = 0;
        }
        m_pLanguage = language;
        const std::span<const uint8_t> body = print.subspan(found ? found->start : 0);
        if (!language || language->name == "pcl")
            DecodePclRaster(body, news);
        else if (language->picture == PrinterLanguage::Picture::Plot)
            DecodePlot(body);
        else
            DecodeOtherLanguage(body, end, limits, news);
    }
    return news;
}

std::vector<std::string> ScreenPicture::ShowPlot(const Plot& plot, const PrinterLanguage& language,
                                                 std::size_t bytes) {
    m_nDecodedBytes = bytes;
    ++m_nDecodes;
    if (&language != m_pLanguage) {
        m_Dots.reset();
        m_Warnings.clear();
        m_strError.clear();
        m_nPictureBytes = 0;
    }
    m_pLanguage = &language;
    m_Plot = plot;
    m_bNewPage = m_bNewPage || m_Plot->HasDrawn();
    return {};
}

// HP-GL from a plotting instrument: a plot that has drawn anything is a
// page, saved as a raster page is.
void ScreenPicture::DecodePlot(std::span<const uint8_t> print) {
    m_Plot = ParseHpgl(print);
    m_bNewPage = m_bNewPage || m_Plot->HasDrawn();
}

// Every print is PCL raster or an HP-GL plot, as the program always read it.
void ScreenPicture::DecodeClassic(std::span<const uint8_t> print) {
    if (const auto start = FindPlotStart(print)) {
        DecodePlot(print.subspan(*start));
    } else if (!print.empty()) {
        m_Plot.reset();
        DecodeRaster(print, RasterState{m_Screen, m_nRows, m_nWidth, m_bNewPage});
    }
}

// The whole print is read again into the screen raster, keeping the planes
// of a colour print beside it. Rows in a compression mode the decoder does
// not know are left blank; the user hears of it once per picture.
void ScreenPicture::DecodePclRaster(std::span<const uint8_t> print,
                                    std::vector<std::string>& news) {
    m_Plot.reset();
    m_Dots.reset();
    m_PclColour = {};
    const ExtendedDecodeResult result = DecodeRasterExtended(
        print, RasterState{m_Screen, m_nRows, m_nWidth, m_bNewPage}, &m_PclColour);
    m_PclDpi = {result.resolution, result.resolution};
    m_Warnings.clear();
    if (result.unknownMode < 0)
        return;
    m_Warnings.push_back(UnknownModeWarning(result.unknownMode));
    if (result.unknownMode != m_nReportedMode) {
        m_nReportedMode = result.unknownMode;
        news.push_back(m_Warnings.back());
    }
}

// A print in a language of its own dots, or an image file or PostScript
// print, which is read once it is whole (and once for each length).
void ScreenPicture::DecodeOtherLanguage(std::span<const uint8_t> print, CaptureEnd end,
                                        const PostScriptLimits& limits,
                                        std::vector<std::string>& news) {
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
    const tl::expected<DecodedDump, std::string> decoded = DecodePrint(language, print, limits);
    if (!decoded) {
        m_Dots.reset();
        m_Warnings.clear();
        m_strError = decoded.error();
        news.push_back(m_strError);
        return;
    }
    m_strError.clear();
    m_Dots = decoded->dots.picture;
    m_Warnings = decoded->dots.warnings;
    m_bNewPage = m_bNewPage || !m_Dots->IsNull();
}

void ScreenPicture::StartNew(bool classic) {
    // The classic setting keeps a raster's rows, never a plot.
    m_Plot.reset();
    ++m_nDecodes;
    if (classic)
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
    m_Warnings.clear();
    m_strError.clear();
    m_nPictureBytes = 0;
    m_nDecodedBytes = 0;
}

bool ScreenPicture::AwaitsWholePrint(bool classic) const {
    return !classic && m_pLanguage &&
           (m_pLanguage->picture == PrinterLanguage::Picture::ImageFile ||
            m_pLanguage->picture == PrinterLanguage::Picture::PostScript);
}

DotPicture ScreenPicture::Dots(bool classic) const {
    if (m_Dots)
        return *m_Dots;
    const uint32_t rows =
        std::min<uint32_t>(m_nRows, static_cast<uint32_t>(classic ? kScreenRows : m_Screen.Rows()));
    if (rows == 0 || m_nWidth <= 0)
        return {};
    if (classic)
        return DotsFromMono(RenderPictureBits({m_Screen, m_nRows, m_nWidth, true, 0}));
    return PclPicture(m_Screen, rows, m_nWidth, m_PclColour, m_PclDpi);
}

bool ScreenPicture::HoldsDots() const {
    if (m_Dots)
        return !m_Dots->IsNull();
    return std::min<uint32_t>(m_nRows, static_cast<uint32_t>(m_Screen.Rows())) > 0 && m_nWidth > 0;
}

DotPicture ScreenPicture::ShownDots(const AppSettings& settings) const {
    if (settings.m_bClassicPicture)
        return DotsFromMono(RenderPictureBits(Raster(settings)));
    return LookedDots(Dots(false), settings.Look());
}

uint32_t ScreenPicture::Rows() const {
    return m_Dots ? static_cast<uint32_t>(m_Dots->height) : m_nRows;
}

std::string ScreenPicture::CaptureCaption() const {
    if (!m_tCaptured)
        return {};
    const std::time_t when = std::chrono::system_clock::to_time_t(*m_tCaptured);
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "Captured %Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string ScreenPicture::Title() const {
    if (m_strDocumentPath.empty())
        return kUntitledTitle;
    const std::string name = std::filesystem::path(m_strDocumentPath).filename().string();
    return name.empty() ? m_strDocumentPath : name;
}

std::string ScreenPicture::Caption() const {
    return m_strDocumentPath.empty() ? CaptureCaption() : Title();
}
