#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/dot_picture.h"
#include "capture/extended_decoder.h"
#include "capture/languages.h"
#include "capture/plot.h"
#include "capture/screen_raster.h"
#include "core/app_settings.h"
#include "present/postscript.h"

// How much of a print the bytes to decode hold: a print still arriving may
// be cut anywhere; a whole one (an opened file, the end of a dump) is
// decoded whatever its own structure says of its end.
enum class CaptureEnd : uint8_t { Arriving, Whole };

// The title of a document with no file.
inline constexpr const char* kUntitledTitle = "Untitled";

// What is on screen: the picture a print decodes into, with where it came
// from. A PCL print (and every print in the classic picture) fills the
// screen raster; an HP-GL print makes a plot; a print in another language
// makes the dot picture of its printer. Beside the picture: whether it holds
// a page worth saving (the new-page flag), when its print began to arrive,
// and the name of the document it was opened from. A plain value: the
// application shows one, and batch conversion makes one for each file.
class ScreenPicture {
public:
    // The screen raster, as the PCL decoders fill it: its rows, the rows
    // decoded, the picture's width in dots, and the new-page flag (set by a
    // raster start, a form feed, a plot that draws or a print's picture).
    RasterStore m_Screen;
    uint32_t m_nRows = 0;
    int32_t m_nWidth = 0;
    bool m_bNewPage = false;

    // Decodes print, every byte of the print so far, into the picture. The
    // classic picture reads every print as PCL raster (or an HP-GL plot),
    // as it always has. Otherwise the language table names the print's
    // language (one in no language is drawn as PCL, which draws nothing of
    // it): PCL fills the screen raster with its colour planes and dpi, HP-GL
    // makes the plot, and the other languages make their dot picture. Image
    // files and PostScript are read once they are whole (their own structure
    // says where they end, or `end` says the print is over), each length
    // once; a picture that cannot be made leaves the reason in Error().
    // Returns what the user should hear of this decode now: a compression
    // mode the decoder does not know (once per picture), a print that could
    // not be read.
    std::vector<std::string> Decode(std::span<const uint8_t> print, CaptureEnd end, bool classic,
                                    const PostScriptLimits& limits = {});
    // Shows a plot read elsewhere as it arrived (the Plotter mode's), as
    // Decode shows the plot of a print in language, whose bytes bytes
    // are. Returns what the user should hear of it: nothing.
    std::vector<std::string> ShowPlot(const Plot& plot, const PrinterLanguage& language,
                                      std::size_t bytes);
    // A new picture begins (the next dump, an opened document, File New):
    // the picture is cleared, the new-page flag too (a blank picture has no
    // page to save). The classic picture keeps its raster, rows, width and
    // flag: they carry over from one picture to the next. No plot is kept.
    void StartNew(bool classic);

    // The plot, when the print is HP-GL rather than a raster.
    const std::optional<Plot>& CapturedPlot() const { return m_Plot; }
    // The print's language as the language table names it; null when none
    // is recognised (or in the classic picture).
    const PrinterLanguage* Language() const { return m_pLanguage; }
    // The print is an image file or PostScript, read only when whole.
    bool AwaitsWholePrint(bool classic) const;
    // The raster as the picture is drawn from it.
    RasterView Raster(const AppSettings& settings) const {
        return {m_Screen, m_nRows, m_nWidth, settings.m_bClassicPicture, settings.m_nRotation};
    }
    // One printer dot a pixel, unturned, with its dpi and colours: a print's
    // dots, or the screen raster's picture (m_nWidth x m_nRows) with a PCL
    // print's colour planes and dpi. Empty when there is none.
    DotPicture Dots(bool classic) const;
    // Dots outside the classic picture is not empty, told without making it.
    bool HoldsDots() const;
    // The dots a print in a language of its own decoded to (not a PCL
    // raster's), without a copy; null when there are none.
    const DotPicture* DecodedDots() const { return m_Dots ? &*m_Dots : nullptr; }
    // The picture as the view, the clipboard, printing and the saves show
    // it: Dots as the settings' look says, or the classic picture (turned).
    DotPicture ShownDots(const AppSettings& settings) const;
    // The picture's height, for the progress of a dump.
    uint32_t Rows() const;
    // Goes up with every decode and new picture, so that a view knows when
    // to draw the picture again.
    uint64_t Decodes() const { return m_nDecodes; }
    // The bytes the last decode read; 0 before the first of this picture.
    std::size_t DecodedBytes() const { return m_nDecodedBytes; }
    // What the user should hear of the last decode (text skipped, pages
    // left out), and why there is no picture when one could not be made.
    const std::vector<std::string>& Warnings() const { return m_Warnings; }
    const std::string& Error() const { return m_strError; }

    // When the print began to arrive; none for an opened file.
    const std::optional<std::chrono::system_clock::time_point>& CapturedAt() const {
        return m_tCaptured;
    }
    void SetCapturedAt(std::chrono::system_clock::time_point when) { m_tCaptured = when; }
    // "Captured 2024-05-17 14:03:09" (local time); empty before the first.
    std::string CaptureCaption() const;

    // The path of the document the picture belongs to; empty when it has
    // none (a capture, File New).
    const std::string& DocumentPath() const { return m_strDocumentPath; }
    void SetDocumentPath(std::string path) { m_strDocumentPath = std::move(path); }
    // The document's file name without its folder, or "Untitled".
    std::string Title() const;
    // The caption of the printed page: the document's file name when it
    // has one, else when the print was captured.
    std::string Caption() const;

private:
    void DecodeClassic(std::span<const uint8_t> print);
    void DecodePlot(std::span<const uint8_t> print);
    void DecodePclRaster(std::span<const uint8_t> print, std::vector<std::string>& news);
    void DecodeOtherLanguage(std::span<const uint8_t> print, CaptureEnd end,
                             const PostScriptLimits& limits, std::vector<std::string>& news);

    std::optional<Plot> m_Plot;
    const PrinterLanguage* m_pLanguage = nullptr;
    // The dots of a print in a language other than PCL and HP-GL.
    std::optional<DotPicture> m_Dots;
    // A PCL print's colour planes and dpi (ESC*t#R).
    PclColourPlanes m_PclColour;
    Dpi m_PclDpi;
    std::vector<std::string> m_Warnings;
    std::string m_strError;
    // The unknown compression mode already reported for this picture, so
    // that it is reported once; -1 when none.
    int m_nReportedMode = -1;
    // The bytes the picture of an image file or PostScript print was made
    // from, so that the same print is not read twice.
    std::size_t m_nPictureBytes = 0;
    std::size_t m_nDecodedBytes = 0;
    uint64_t m_nDecodes = 0;
    std::optional<std::chrono::system_clock::time_point> m_tCaptured;
    std::string m_strDocumentPath;
};
