#include <QCommandLineParser>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/exception.h"
#include "cli/cli_host.h"
#include "cli/commands.h"
#include "core/zorvik_app.h"

namespace {

struct SaveOptions {
    int tickMs = 2000;
    int timeoutS = 30;
};

// The application with its settings, the port overridden for this run.
void Prepare(CZorvikApp& app, CliHost& host, const QCommandLineParser& parser) {
    AppSettings settings = StoredSettings();
    ApplyPortOption(parser, settings);
    app.UseSettings(settings);
    app.SetHost(&host);
}

// A port failure names the port and what was being done, a file failure
// names the file: the text is printed as it is.
int FailWith(const CException& error) {
    return Fail(QString::fromStdString(error.ReportText()));
}

// Polls until the answer has come and the line has gone quiet, or until the
// deadline. False on a time-out or a failed tick (already reported).
bool CollectAnswer(CZorvikApp& app, CliHost& host, const SaveOptions& options) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutS);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.tickMs));
        app.OnTimer(host.m_timerId);
        if (host.m_errors > 0)
            return false;
        if (app.StateAnswerComplete())
            return true;
    }
    const std::string what = app.StateAnswer().empty() ? "no answer from the instrument"
                                                       : "the instrument's answer did not end";
    Fail(QString::fromStdString(what + " within " + std::to_string(options.timeoutS) +
                                " s; nothing saved"));
    return false;
}

// Ends a state capture without saving.
void AbandonCapture(CZorvikApp& app) {
    try {
        app.EndPolling();
    } catch (const CException&) {
        // The port is gone; the process ends anyway.
    }
}

} // namespace

// zorvik-cli check-crc FILE: the length, stored and computed checksum.
int RunCheckCrc(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Shows a state file's length and checksums.");
    parser.addPositionalArgument("FILE", "State file to check.");
    int status = 0;
    if (!ParseCommand(parser, args, status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return UsageError("check-crc takes one FILE");

    CZorvikApp app;
    const auto check = app.CheckCrc(parser.positionalArguments().first().toStdString());
    if (!check)
        return Fail(QString::fromStdString(check.error()));
    std::printf("%s\n", CheckCrcMessage(*check).c_str());
    return 0;
}

// zorvik-cli save-state: asks the instrument for its state, collects the
// answer and writes it to FILE.
int RunSaveState(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Saves the instrument's state to a file.");
    parser.addOptions({
        PortOption(),
        {"tick-ms", "Poll period in milliseconds (default 2000).", "MS"},
        {"timeout", "Seconds to wait for the answer (default 30).", "S"},
        {{"o", "output"}, "State file to write.", "FILE"},
    });
    int status = 0;
    if (!ParseCommand(parser, args, status))
        return status;
    SaveOptions options;
    if (!ReadNumberOption(parser, "tick-ms", kMinTickMs, options.tickMs))
        return UsageError(kTickMsError);
    if (!ReadNumberOption(parser, "timeout", 1, options.timeoutS))
        return UsageError("--timeout takes a number above 0");
    if (!parser.isSet("o") || !parser.positionalArguments().isEmpty())
        return UsageError("save-state takes -o FILE and no other arguments");

    CZorvikApp app;
    CliHost host;
    Prepare(app, host, parser);
    try {
        app.StartStateCapture();
    } catch (const CException& error) {
        return FailWith(error);
    }
    if (!CollectAnswer(app, host, options)) {
        AbandonCapture(app);
        return 1;
    }
    try {
        app.FinishStateCapture(parser.value("o").toStdString());
    } catch (const CException& error) {
        return FailWith(error);
    }
    return 0;
}

// zorvik-cli restore-state FILE: sends a state file back to the instrument.
int RunRestoreState(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Sends a state file (*.dat, *.bin) to the instrument.");
    parser.addOption(PortOption());
    parser.addPositionalArgument("FILE", "State file to send.");
    int status = 0;
    if (!ParseCommand(parser, args, status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return UsageError("restore-state takes one FILE");

    CZorvikApp app;
    CliHost host;
    Prepare(app, host, parser);
    try {
        app.RestoreState(parser.positionalArguments().first().toStdString());
        // Everything has left before the port closes with the process.
        if (app.Port().IsOpen())
            app.Port().Flush();
    } catch (const CException& error) {
        return FailWith(error);
    }
    return 0;
}
