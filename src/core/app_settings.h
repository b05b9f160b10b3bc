#pragma once

#include <QSize>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "base/settings_keys.h"
#include "present/dot_look.h"
#include "present/picture_page.h"
#include "present/plot_export.h"
#include "present/plot_render.h"

// How plots are drawn: the pens' colours (with the monochrome option), the
// size of plots written as raster images and what their picture fits.
struct PlotSettings {
    PenColours colours;
    QSize size = kDefaultPlotImageSize;
    PlotFit fit = PlotFit::Paper;

    bool operator==(const PlotSettings&) const = default;
};

// Every setting the program keeps in the settings store, under the names it
// has always used, each with its default. A plain value: the Settings
// dialog edits a copy and applies it, zorvik-cli overrides a copy for one
// run.
struct AppSettings {
    std::string m_strPort = SettingsKeys::kDefaultPort;
    int32_t m_nGpibId = SettingsKeys::kDefaultId;
    std::string m_strDumpFile = SettingsKeys::kDefaultDumpFile;
    // The number of the last dump image saved.
    int32_t m_nLastDump = SettingsKeys::kDefaultLastDump;
    // The classic 576-column picture in place of the whole one, and printing
    // at one printer dot per raster pixel in place of the scaled page.
    bool m_bClassicPicture = SettingsKeys::kDefaultClassicPicture;
    bool m_bPrintOneDotPerPixel = SettingsKeys::kDefaultPrintOneDotPerPixel;
    // Each newly saved capture goes on the clipboard; a saved capture is
    // told by a desktop notification while the window is not active.
    bool m_bCopyEachCapture = SettingsKeys::kDefaultCopyEachCapture;
    bool m_bNotifyOnCapture = SettingsKeys::kDefaultNotifyOnCapture;
    // The turn of the picture, clockwise (0, 90, 180 or 270).
    int m_nRotation = SettingsKeys::kDefaultRotation;
    // Every ink black ("Monochrome prints"), and the paper's aspect in place
    // of the dot grid (zorvik-cli --printed-aspect sets it for a run).
    bool m_bMonochromePrints = SettingsKeys::kDefaultMonochromePrints;
    bool m_bPrintedAspect = SettingsKeys::kDefaultPrintedAspect;
    // The instrument profile Get Screen runs: a profile's name, or empty for
    // the one that matches the instrument ("Automatic").
    std::string m_strInstrumentProfile;
    // The GPIB address the Plotter mode takes on the bus.
    int m_nPlotterAddress = SettingsKeys::kDefaultPlotterAddress;
    PlotSettings m_PlotSettings;
    // How long a print whose end was seen waits for more bytes, and how long
    // one with no end mark waits in quiet, before it is saved (outside the
    // classic behaviour, whose quiet rule counts ticks).
    int m_nEndSettleMs = SettingsKeys::kDefaultEndSettleMs;
    int m_nQuietSeconds = SettingsKeys::kDefaultQuietSeconds;
    // The instrument prints in talk-only mode: the capture listens as a
    // device ("listen") in place of being the controller.
    bool m_bListenOnly = false;
    // The network printer's raw and LPD ports, ADDR:PORT; LPD empty is off.
    std::string m_strNetPrinterRaw = SettingsKeys::kDefaultNetPrinterRaw;
    std::string m_strNetPrinterLpd = SettingsKeys::kDefaultNetPrinterLpd;

    // Reads every setting from the store; a missing one keeps its default.
    // A stored value that is no number or colour, or lies outside its range,
    // is replaced (a plot side by the nearest bound, anything else by its
    // default), and each replacement is named in the list returned, for the
    // user to hear of. The GPIB address of the instrument is only shown and
    // stored, so any number stays.
    std::vector<std::string> Read();

    // Writes the settings the user edits (all but the dump counter and the
    // picture's turn, which WriteLastDump and WriteRotation store the moment
    // they change). Every key is tried; the error is the first failure's.
    tl::expected<void, std::string> Write() const;
    tl::expected<void, std::string> WriteLastDump() const;
    tl::expected<void, std::string> WriteRotation() const;
    // "Monochrome prints" alone, as the View menu switches it.
    tl::expected<void, std::string> WriteMonochromePrints() const;

    // How the picture is shown: the turn and the picture settings.
    PictureLook Look() const { return {m_nRotation, m_bPrintedAspect, m_bMonochromePrints}; }
    // How a page (print, PDF) shows the picture: the caption given, the
    // placement of the settings.
    PageOptions PrintedPage(std::string caption) const {
        return {std::move(caption), m_bPrintOneDotPerPixel};
    }
    // How a plot is written: the colours, size and fit of the plot
    // settings, the picture's turn, and the page as PrintedPage says.
    PlotImageOptions PlotOptions(std::string caption) const {
        return {m_PlotSettings.colours, m_PlotSettings.size, PrintedPage(std::move(caption)),
                m_nRotation, m_PlotSettings.fit};
    }
    // How a plot is drawn on screen: as PlotOptions writes it.
    PlotStyle PlotDrawing() const {
        return {m_PlotSettings.colours, m_nRotation, m_PlotSettings.fit};
    }

    bool operator==(const AppSettings&) const = default;
};
