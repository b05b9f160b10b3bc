#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>

#include "base/exception.h"
#include "base/file_io.h"
#include "base/signal_pipe.h"
#include "capture/dump_name.h"
#include "cli/cli_host.h"
#include "cli/commands.h"
#include "core/zorvik_app.h"
#include "present/dump_document.h"

namespace {

// Waits one tick; false when a stop signal came. SIGINT and SIGTERM arrive
// on stopSignals, so the wait ends at once and the connection is switched
// off cleanly.
bool WaitTick(int stopSignals, int ms) {
    pollfd pfd{stopSignals, POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&pfd, stopSignals >= 0 ? 1 : 0, ms);
        if (rc == 0)
            return true;
        if (rc > 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

struct CaptureOptions {
    int dumps = 0;
    int ticks = 0;
    int tickMs = CZorvikApp::kPollPeriodMs;
    bool plotter = false;
};

// The Plotter mode or the capture, whichever this run uses: on or off.
void Toggle(CZorvikApp& app, const CaptureOptions& options) {
    if (options.plotter)
        app.OnPlotter();
    else
        app.OnComm();
}

bool IsOn(const CZorvikApp& app, const CaptureOptions& options) {
    return options.plotter ? app.OnUpdatePlotter() : app.OnUpdateComm();
}

// A name beside the dump images that no file has: the next image's name
// with its extension replaced by "-partial.pcl" (then "-partial-2.pcl", ...).
std::string PartialDumpName(const CZorvikApp& app) {
    const std::string image = app.DumpFileName(NextDumpNumber(app.Settings().m_nLastDump));
    const std::string stem = image.substr(0, image.size() - PathExtension(image).size());
    std::error_code ec;
    std::string name = stem + "-partial.pcl";
    for (int n = 2; std::filesystem::exists(name, ec); ++n)
        name = stem + "-partial-" + std::to_string(n) + ".pcl";
    return name;
}

// The bytes of a dump that a vanished adapter cut off are kept as a dump
// document beside the images (File > Open shows what arrived).
void KeepPartialDump(const CZorvikApp& app) {
    if (app.Capture().empty())
        return;
    const std::string path = PartialDumpName(app);
    try {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        WriteDumpDocument(path, app.Capture());
        Fail(QString::fromStdString("the " + std::to_string(app.Capture().size()) +
                                    " bytes received of the unfinished dump are saved in " + path));
    } catch (const CException& error) {
        Fail(QString::fromStdString(
            "the " + std::to_string(app.Capture().size()) +
            " bytes received of the unfinished dump are lost: " + error.ReportText()));
    }
}

// The poll loop until the wanted dumps or ticks are done or a signal comes.
int RunTicks(CZorvikApp& app, CliHost& host, const CaptureOptions& options, int stopSignals) {
    for (int ticks = 0;;) {
        if (!WaitTick(stopSignals, options.tickMs))
            break;
        app.OnTimer(host.m_timerId);
        if (host.m_errors > 0) {
            // The tick's failure was reported and the connection is off.
            KeepPartialDump(app);
            return 1;
        }
        ++ticks;
        if (options.dumps > 0 && host.m_dumpsSaved >= options.dumps)
            break;
        if (options.ticks > 0 && ticks >= options.ticks)
            break;
    }
    return 0;
}

} // namespace

// zorvik-cli capture: switches "Comm" (or with --plotter the Plotter mode)
// on, polls, saves numbered images, and switches off at the end.
int RunCapture(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Captures screen dumps from the adapter as numbered images.");
    parser.addOptions({
        PortOption(),
        {"pattern", "Dump name pattern for this run (not stored).", "PAT"},
        {"dumps", "End after N dumps saved.", "N"},
        {"ticks", "End after N poll ticks.", "N"},
        {"tick-ms", "Poll period in milliseconds (default 2000, 100 with --plotter).", "MS"},
        {"plotter", "Listen as a plotter (an HP 7470A) in device mode, for instruments that "
                    "plot as the bus controller."},
        {"plotter-address",
         "The plotter's GPIB address for this run (not stored; default the "
         "setting, 5).",
         "N"},
    });
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    CaptureOptions options;
    options.plotter = parser.isSet("plotter");
    if (options.plotter)
        options.tickMs = CZorvikApp::kPlotterPollPeriodMs;
    if (parser.isSet("plotter-address") && !options.plotter)
        return UsageError("--plotter-address goes with --plotter");
    if (!ReadNumberOption(parser, "dumps", 0, options.dumps) ||
        !ReadNumberOption(parser, "ticks", 0, options.ticks))
        return UsageError("--dumps and --ticks take a number");
    if (!ReadNumberOption(parser, "tick-ms", kMinTickMs, options.tickMs))
        return UsageError(kTickMsError);

    AppSettings settings = StoredSettings();
    ApplyPortOption(parser, settings);
    constexpr auto addresses = SettingsKeys::kGpibAddressRange;
    if (!ReadNumberOption(parser, "plotter-address", addresses.min, settings.m_nPlotterAddress) ||
        !addresses.Contains(settings.m_nPlotterAddress))
        return UsageError("--plotter-address takes a GPIB address, 0 to 30");
    if (parser.isSet("pattern"))
        settings.m_strDumpFile = parser.value("pattern").toStdString();
    CZorvikApp app;
    app.UseSettings(settings);
    CliHost host;
    app.SetHost(&host);
    const int stopSignals = InstallSignalPipe({SIGINT, SIGTERM});

    try {
        Toggle(app, options);
    } catch (const CException& error) {
        return Fail(QString::fromStdString(error.ReportText()));
    }
    const int status = RunTicks(app, host, options, stopSignals);
    if (IsOn(app, options)) {
        try {
            Toggle(app, options);
        } catch (const CException& error) {
            return Fail(QString::fromStdString(error.ReportText()));
        }
    }
    if (host.m_dumpsNotSaved > 0)
        return Fail(QString::number(host.m_dumpsNotSaved) +
                    (host.m_dumpsNotSaved == 1 ? " dump was not saved" : " dumps were not saved"));
    return status;
}
