#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "core/version.h"

namespace {

constexpr CliCommand kCommands[] = {
    {"decode", "decode FILE... [-o OUT]", RunDecode},
    {"capture", "capture [--port P] [--pattern PAT] [--dumps N] [--ticks N] [--tick-ms MS]",
     RunCapture},
    {"check-crc", "check-crc FILE", RunCheckCrc},
    {"save-state", "save-state [--port P] [--tick-ms MS] [--timeout S] -o FILE", RunSaveState},
    {"restore-state", "restore-state [--port P] FILE", RunRestoreState},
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

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return PrintUsage(stderr);
    const QString name = args.at(1);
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
