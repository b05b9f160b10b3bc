// zorvik-cli serve: a network printer for instruments on the LAN. Takes raw
// TCP and LPD jobs, saves each print as a numbered image (its path on
// stdout), and ends after N jobs or on SIGINT / SIGTERM.
#include <QCommandLineParser>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <vector>

#include "base/signal_pipe.h"
#include "cli/cli_host.h"
#include "cli/commands.h"
#include "core/net_printer_jobs.h"
#include "core/zorvik_app.h"

namespace {

using Clock = NetPrinterJobs::Clock;

// Waits until a port or a job has something, the next deadline comes, or
// a stop signal arrives; false on a stop signal.
bool WaitForJobs(const NetPrinterJobs& jobs, int stopSignals) {
    std::vector<pollfd> fds{{stopSignals, POLLIN, 0}};
    for (int fd : jobs.Descriptors())
        fds.push_back({fd, POLLIN, 0});
    int timeout = -1;
    if (const auto deadline = jobs.NextDeadline()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        timeout = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 60000));
    }
    const int rc = ::poll(fds.data(), fds.size(), timeout);
    return !(rc > 0 && fds[0].revents != 0);
}

// Hands each whole print to the application object, which saves it as a
// dump; says what else happened. Returns the jobs that ended.
int TakeEvents(NetPrinterJobs& jobs, CZorvikApp& app) {
    int ended = 0;
    for (NetPrinterJobs::Event& event : jobs.TakeEvents()) {
        switch (event.kind) {
        case NetPrinterJobs::Event::Kind::Receiving:
            break;
        case NetPrinterJobs::Event::Kind::Print:
            app.TakeWholePrint(std::move(event.bytes), event.peer);
            break;
        case NetPrinterJobs::Event::Kind::JobEnded:
            ++ended;
            break;
        case NetPrinterJobs::Event::Kind::Refused:
        case NetPrinterJobs::Event::Kind::Failed:
            std::fprintf(stderr, "zorvik-cli: %s\n", event.text.c_str());
            break;
        }
    }
    return ended;
}

} // namespace

int RunServe(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Receives print jobs from instruments on the LAN as a network printer (raw TCP and "
        "LPD) and saves each print as a numbered image.");
    parser.addOptions({
        {"raw",
         "Listen for raw TCP jobs on ADDR:PORT (default the NetPrinterRaw setting, "
         "0.0.0.0:9100).",
         "ADDR:PORT"},
        {"lpd", "Listen for LPD jobs on ADDR:PORT (default the NetPrinterLpd setting, off).",
         "ADDR:PORT"},
        {"pattern", "Dump name pattern for this run (not stored).", "PAT"},
        {"jobs", "End after N jobs.", "N"},
    });
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    int maxJobs = 0;
    if (!ReadNumberOption(parser, "jobs", 0, maxJobs))
        return UsageError("--jobs takes a number");
    AppSettings settings = StoredSettings();
    if (parser.isSet("pattern"))
        settings.m_strDumpFile = parser.value("pattern").toStdString();
    NetPrinterOptions options;
    options.raw =
        parser.isSet("raw") ? parser.value("raw").toStdString() : settings.m_strNetPrinterRaw;
    options.lpd =
        parser.isSet("lpd") ? parser.value("lpd").toStdString() : settings.m_strNetPrinterLpd;
    // Ports named on the command line are the ones served.
    if (parser.isSet("lpd") && !parser.isSet("raw"))
        options.raw.clear();
    options.timing = {std::chrono::milliseconds(settings.m_nEndSettleMs),
                      std::chrono::seconds(settings.m_nQuietSeconds)};
    if (options.raw.empty() && options.lpd.empty())
        return UsageError("no port to listen on: give --raw or --lpd");

    const int stopSignals = InstallSignalPipe({SIGINT, SIGTERM});
    auto jobs = NetPrinterJobs::Listen(options);
    if (!jobs)
        return Fail(jobs.error());
    for (const std::string& line : (*jobs)->ListeningLines())
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);

    CZorvikApp app;
    app.UseSettings(settings);
    CliHost host;
    app.SetHost(&host);
    int done = 0;
    while (maxJobs == 0 || done < maxJobs) {
        if (!WaitForJobs(**jobs, stopSignals))
            break;
        (*jobs)->Service(Clock::now());
        done += TakeEvents(**jobs, app);
    }
    (*jobs)->EndAll();
    TakeEvents(**jobs, app);
    if (host.m_dumpsNotSaved > 0)
        return Fail(QString::number(host.m_dumpsNotSaved) +
                    (host.m_dumpsNotSaved == 1 ? " dump was not saved" : " dumps were not saved"));
    return 0;
}
