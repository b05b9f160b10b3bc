#include <QCommandLineParser>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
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

// Waits one tick of ms; false when a stop signal came. SIGINT and SIGTERM
// arrive on stopSignals, so the wait ends at once and the connection is
// switched off cleanly. While the mode reads as bytes arrive, the poll runs
// within the tick whenever the line has bytes and at each of its periods.
bool WaitTick(CZorvikApp& app, const CliHost& host, int stopSignals, int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left <= 0 || host.m_errors > 0)
            return true;
        const bool watching = host.m_lineFd >= 0;
        const int wait = watching
                             ? std::min(static_cast<int>(left), static_cast<int>(host.m_periodMs))
                             : static_cast<int>(left);
        std::array<pollfd, 2> fds{{{stopSignals, POLLIN, 0}, {host.m_lineFd, POLLIN, 0}}};
        const int rc = ::poll(fds.data(), watching ? 2 : 1, wait);
        if (rc < 0 && errno != EINTR)
            return true;
        if (rc > 0 && fds[0].revents != 0)
            return false;
        if (watching && rc >= 0 && Clock::now() < due)
            app.OnTimer(host.m_timerId);
    }
}

// How long the closing lines may take after a stop.
constexpr std::chrono::seconds kClosingLimit{1};

// A stop signal has come (and is left in the pipe).
bool StopAsked(int stopSignals) {
    pollfd fd{stopSignals, POLLIN, 0};
    return stopSignals >= 0 && ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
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

// The poll loop until the wanted dumps or ticks are done or a signal comes.
int RunTicks(CZorvikApp& app, CliHost& host, const CaptureOptions& options, int stopSignals) {
    for (int ticks = 0;;) {
        if (!WaitTick(app, host, stopSignals, options.tickMs))
            break;
        app.OnTimer(host.m_timerId);
        if (host.m_errors > 0) {
            // The tick's failure was reported and the connection is off.
            app.KeepPartialDump();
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
        {"listen-only", "Listen to an instrument that prints in talk-only mode (the adapter "
                        "in device mode as a listener) for this run."},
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
    if (parser.isSet("listen-only")) {
        if (options.plotter)
            return UsageError("--listen-only does not go with --plotter");
        settings.m_bListenOnly = true;
    }
    if (parser.isSet("pattern"))
        settings.m_strDumpFile = parser.value("pattern").toStdString();
    CZorvikApp app;
    app.UseSettings(settings);
    CliHost host;
    app.SetHost(&host);
    const int stopSignals = InstallSignalPipe({SIGINT, SIGTERM});
    // A stop ends every wait on the line at once, a write to a peer that
    // reads a byte now and then included.
    app.Port().SetStopDescriptor(stopSignals);

    try {
        Toggle(app, options);
    } catch (const CException& error) {
        return Fail(QString::fromStdString(error.ReportText()));
    }
    const int status = RunTicks(app, host, options, stopSignals);
    if (StopAsked(stopSignals)) {
        // The connection is switched off all the same, keeping the print in
        // hand, and its closing lines get a short while to go out.
        app.Port().SetStopDescriptor(-1);
        app.Port().FinishBy(std::chrono::steady_clock::now() + kClosingLimit);
    }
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
