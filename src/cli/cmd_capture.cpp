#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "app/exception.h"
#include "app/zorvik_app.h"
#include "cli/cli_host.h"
#include "cli/commands.h"

namespace {

// SIGINT and SIGTERM write a byte here, so the wait between ticks ends at
// once and the connection is switched off cleanly.
int g_stopPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

void InstallStopHandlers() {
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Waits one tick; false when a stop signal came.
bool WaitTick(int ms) {
    pollfd pfd{g_stopPipe[0], POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&pfd, g_stopPipe[0] >= 0 ? 1 : 0, ms);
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
    int tickMs = 2000;
};

// The poll loop until the wanted dumps or ticks are done or a signal comes.
int RunTicks(CZorvikApp& app, CliHost& host, const CaptureOptions& options) {
    for (int ticks = 0;;) {
        if (!WaitTick(options.tickMs))
            break;
        app.OnTimer(host.m_timerId);
        if (host.m_errors > 0)
            return 1; // the tick's failure was reported; the connection is off
        ++ticks;
        if (options.dumps > 0 && host.m_dumpsSaved >= options.dumps)
            break;
        if (options.ticks > 0 && ticks >= options.ticks)
            break;
    }
    return 0;
}

bool ReadCount(const QCommandLineParser& parser, const QString& name, int& value) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toInt(&ok);
    return ok && value >= 0;
}

} // namespace

// zorvik-cli capture: switches "Comm" on, polls, saves numbered images, and
// switches off at the end.
int RunCapture(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Captures screen dumps from the adapter as numbered images.");
    parser.addOptions({
        {"port", "Serial port for this run (the stored setting is not changed).", "P"},
        {"pattern", "Dump name pattern for this run (not stored).", "PAT"},
        {"dumps", "End after N dumps saved.", "N"},
        {"ticks", "End after N poll ticks.", "N"},
        {"tick-ms", "Poll period in milliseconds (default 2000).", "MS"},
    });
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    CaptureOptions options;
    if (!ReadCount(parser, "dumps", options.dumps) || !ReadCount(parser, "ticks", options.ticks) ||
        !ReadCount(parser, "tick-ms", options.tickMs))
        return UsageError("--dumps, --ticks and --tick-ms take a number");

    CZorvikApp app;
    app.ReadSettings();
    if (parser.isSet("port"))
        app.m_strPort = parser.value("port").toStdString();
    if (parser.isSet("pattern"))
        app.m_strDumpFile = parser.value("pattern").toStdString();
    CliHost host;
    app.SetHost(&host);
    InstallStopHandlers();

    try {
        app.OnComm();
    } catch (const CException& error) {
        return Fail(QString::fromStdString(app.m_strPort + ": " + error.ReportText()));
    }
    const int status = RunTicks(app, host, options);
    if (app.m_bConnected) {
        try {
            app.OnComm();
        } catch (const CException& error) {
            return Fail(QString::fromStdString(error.ReportText()));
        }
    }
    return status;
}
