#pragma once

// Every key of the settings store, with its default and the range of its
// values, stated once.
namespace SettingsKeys {

// The whole numbers a setting may hold, both ends included.
struct ValueRange {
    int min;
    int max;

    constexpr bool Contains(int value) const { return value >= min && value <= max; }
};

// The primary addresses a GPIB device can have: the instrument's, and the
// plotter's that the Plotter mode takes.
inline constexpr ValueRange kGpibAddressRange{0, 30};

inline constexpr const char* kOrganization = "Tovrane";
inline constexpr const char* kApplication = "Zorvik";

inline constexpr const char* kSection = "Settings";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kId = "Id";
inline constexpr const char* kDumpFile = "Dumpfilename";
inline constexpr const char* kLastDump = "Lastdump";

inline constexpr const char* kDefaultPort = "/dev/ttyUSB0";
inline constexpr int kDefaultId = 20;
inline constexpr const char* kDefaultDumpFile = "~/Zorvik/Screendump%04d.png";
inline constexpr int kDefaultLastDump = 1;

// The classic 576-column picture shifted by one pixel, in place of the
// whole picture.
inline constexpr const char* kClassicPicture = "ClassicPicture";
inline constexpr bool kDefaultClassicPicture = false;
// Printing at one printer dot per raster pixel in the corner of the page,
// in place of the picture scaled to the page.
inline constexpr const char* kPrintOneDotPerPixel = "PrintOneDotPerPixel";
inline constexpr bool kDefaultPrintOneDotPerPixel = false;
// The turn of the picture, clockwise: 0, 90, 180 or 270.
// Every newly saved capture put on the clipboard, for pasting into a
// report; a desktop notification when a capture is saved while the window
// is not active.
inline constexpr const char* kCopyEachCapture = "CopyEachCapture";
inline constexpr bool kDefaultCopyEachCapture = false;
inline constexpr const char* kNotifyOnCapture = "NotifyOnCapture";
inline constexpr bool kDefaultNotifyOnCapture = true;
inline constexpr const char* kRotation = "Rotation";
inline constexpr int kDefaultRotation = 0;
// Every ink of a colour print shown black ("Monochrome prints"), and the
// picture shown in the paper's proportions in place of the printer's dot
// grid, its coarser axis scaled up.
inline constexpr const char* kMonochromePrints = "MonochromePrints";
inline constexpr bool kDefaultMonochromePrints = false;
inline constexpr const char* kPrintedAspect = "PrintedAspect";
inline constexpr bool kDefaultPrintedAspect = false;
// The GPIB address at which the Plotter mode listens as a plotter.
inline constexpr const char* kPlotterAddress = "PlotterAddress";
inline constexpr int kDefaultPlotterAddress = 5;
// How plots are drawn: the colour of pens 1..8 as "#rrggbb" under
// PlotPen1..PlotPen8 (by default the plot renderer's own pen colours),
// every pen black instead, and the size of a plot written as a raster
// image, in pixels, each side within the bounds.
inline constexpr const char* kPlotPenPrefix = "PlotPen";
inline constexpr int kPlotPenCount = 8;
inline constexpr const char* kPlotMonochrome = "PlotMonochrome";
inline constexpr bool kDefaultPlotMonochrome = false;
inline constexpr const char* kPlotWidth = "PlotWidth";
inline constexpr const char* kPlotHeight = "PlotHeight";
inline constexpr int kDefaultPlotWidth = 1600;
inline constexpr int kDefaultPlotHeight = 1200;
inline constexpr ValueRange kPlotSideRange{16, 8192};
// What a plot's picture shows: "paper" (the plotter's paper, grown to the
// drawing when it reaches beyond) or "drawing" (what was drawn alone).
inline constexpr const char* kPlotFit = "PlotFit";
inline constexpr const char* kPlotFitPaper = "paper";
inline constexpr const char* kPlotFitDrawing = "drawing";
inline constexpr const char* kDefaultPlotFit = kPlotFitPaper;

// How a print in hand ends outside the classic behaviour: the settle time,
// in ms, once its end mark has been seen, and the quiet time, in seconds,
// for a print whose language marks no end.
inline constexpr const char* kEndSettleMs = "EndSettleMs";
inline constexpr int kDefaultEndSettleMs = 1000;
inline constexpr ValueRange kEndSettleMsRange{0, 60000};
inline constexpr const char* kQuietSeconds = "QuietSeconds";
inline constexpr int kDefaultQuietSeconds = 14;
inline constexpr ValueRange kQuietSecondsRange{1, 3600};
// How the capture takes prints from the bus: "controller" (the adapter is
// the controller and the instrument prints to it) or "listen" (the adapter
// listens in device mode to an instrument printing in talk-only mode).
inline constexpr const char* kCaptureMode = "CaptureMode";
inline constexpr const char* kCaptureModeController = "controller";
inline constexpr const char* kCaptureModeListen = "listen";
// The network printer's ports, ADDR:PORT: raw TCP, and LPD (empty: off;
// kNetPrinterLpdOn when switched on).
inline constexpr const char* kNetPrinterRaw = "NetPrinterRaw";
inline constexpr const char* kDefaultNetPrinterRaw = "0.0.0.0:9100";
inline constexpr const char* kNetPrinterLpd = "NetPrinterLpd";
inline constexpr const char* kDefaultNetPrinterLpd = "";
inline constexpr const char* kNetPrinterLpdOn = "0.0.0.0:515";

// The instrument profile Get Screen runs: a profile's name, or empty for
// the one that matches the instrument (remembered per GPIB address in the
// section kInstrumentProfileSection, key "Address<N>").
inline constexpr const char* kInstrumentProfile = "InstrumentProfile";
inline constexpr const char* kInstrumentProfileSection = "InstrumentProfiles";
inline constexpr const char* kInstrumentProfileAddressPrefix = "Address";

inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kRecentFileKeyPrefix = "File"; // File1..File4
inline constexpr int kRecentFileCount = 4;

inline constexpr const char* kWindowSection = "MainWindow";
inline constexpr const char* kWindowGeometry = "Geometry";
inline constexpr const char* kWindowState = "State";
// Whether the toolbar and the status bar are shown (both are at first).
inline constexpr const char* kToolbarShown = "ToolbarShown";
inline constexpr const char* kStatusBarShown = "StatusBarShown";

} // namespace SettingsKeys
