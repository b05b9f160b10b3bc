#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/commands.h"
#include "core/version.h"
#include "crash/fault_handler.h"

namespace {

constexpr CliCommand kCommands[] = {
    {"decode", "decode FILE... [-o OUT] [--classic] [--rotate DEG]", RunDecode},
    {"convert", "convert FILE... [-d DIR] [-f FORMAT] [-j N] [--classic] [--rotate DEG]",
     RunConvert},
    {"compare", "compare A B [-o OUT]", RunCompare},
    {"capture", "capture [--port P] [--pattern PAT] [--dumps N] [--ticks N] [--tick-ms MS]",
     RunCapture},
    {"serve", "serve [--raw ADDR:PORT] [--lpd ADDR:PORT] [--pattern PAT] [--jobs N]", RunServe},
    {"check-crc", "check-crc FILE", RunCheckCrc},
    {"save-state", "save-state [--port P] [--tick-ms MS] [--timeout S] -o FILE", RunSaveState},
    {"restore-state", "restore-state [--port P] FILE", RunRestoreState},
    {"identify", "identify [--port P]", RunIdentify},
    {"grab", "grab [--port P] [--profile NAME] [-o FILE]", RunGrab},
    {"trace", "trace FILE... [-o OUT.csv]", RunTrace},
};

int PrintUsage(FILE* to) {
    std::fprintf(to, "Usage: zorvik-cli COMMAND [options]\n"
                     "       zorvik-cli --version\n"
                     "Commands:\n");
    for (const CliCommand& command : kCommands)
        std::fprintf(to, "  %s\n", command.synopsis);
    std::fprintf(to, "Run 'zorvik-cli COMMAND --help' for a command's options.\n");
    return to == stdout ? 0 : 2;
}

// What was printed must have reached stdout: a full disk or a closed pipe
// behind it turns a success into a failure that says so.
int CheckedOutput(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int err = errno;
    std::fprintf(stderr, "zorvik-cli: cannot write the output: %s\n", std::strerror(err));
    return status == 0 ? 1 : status;
}

bool EndsWithPdf(std::string_view arg) {
    constexpr std::string_view pdf = ".pdf";
    if (arg.size() < pdf.size())
        return false;
    const std::string_view tail = arg.substr(arg.size() - pdf.size());
    return std::equal(tail.begin(), tail.end(), pdf.begin(),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == b; });
}

QtMessageHandler g_qtMessages = nullptr;

// Passes on only what stops the platform from starting.
void KeepFailures(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_qtMessages)
        g_qtMessages(type, context, text);
}

// A PDF page carries its caption in Qt's fonts, which need a
// QGuiApplication: for a decode, convert or compare that names a PDF and for capture
// (its dump pattern may name one). It runs on the offscreen platform unless another
// is asked for, since zorvik-cli never shows a window. Every other run
// keeps the lighter QCoreApplication.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    bool pages = command == "capture";
    for (int i = 2;
         i < argc && (command == "decode" || command == "convert" || command == "compare"); ++i)
        pages = pages || EndsWithPdf(argv[i]) || QByteArray(argv[i]).toLower() == "pdf";
    if (!pages)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's start-up notes (a session without XDG_RUNTIME_DIR, as
    // under cron or ssh as root) are not this tool's output: stderr carries
    // only its own messages, which scripts read, and the platform's failures.
    g_qtMessages = qInstallMessageHandler(KeepFailures);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    return app;
}

} // namespace

int main(int argc, char* argv[]) {
    // Faults from here on leave the fault log, from convert's workers too.
    InstallFaultHandler();
    KeepNativeArguments(argc, argv);
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return PrintUsage(stderr);
    const QString& name = args.at(1);
    if (name == "--help" || name == "-h" || name == "help")
        return PrintUsage(stdout);
    if (name == "--version" || name == "-v") {
        std::printf("%s\n", kVersionLine);
        return CheckedOutput(0);
    }
    for (const CliCommand& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            QStringList rest = args.mid(2);
            rest.prepend(QStringLiteral("zorvik-cli ") + name);
            return CheckedOutput(command.run(rest));
        }
    }
    std::fprintf(stderr, "zorvik-cli: unknown command '%s'\n", qUtf8Printable(name));
    return PrintUsage(stderr);
}
