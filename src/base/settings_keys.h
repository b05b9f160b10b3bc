#pragma once

// Every key of the settings store, with its default, stated once.
namespace SettingsKeys {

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
inline constexpr const char* kRotation = "Rotation";
inline constexpr int kDefaultRotation = 0;
// The GPIB address at which the Plotter mode listens as a plotter.
inline constexpr const char* kPlotterAddress = "PlotterAddress";
inline constexpr int kDefaultPlotterAddress = 5;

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
