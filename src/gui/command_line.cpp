/*
 * Turns the arguments into a ShellCommandLine and answers those that need no window. Parsing
 * neither prints nor quits: mistakes go into the error field, and AnswerOnTerminal turns the
 * result into output and an exit status. AnswerWithoutDisplay runs both steps early for help and
 * version, and leaves a line with neither, mistaken or not, to start-up.
 */
#include "gui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "core/version.h"

ShellCommandLine ParseCommandLine(const QStringList& arguments) {
    ShellCommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Captures, shows and prints the screen "
                                                    "print-outs of a GPIB instrument."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringList{"v", "version"},
                                     QStringLiteral("Shows the version and quits."));
    const QCommandLineOption print(QStringLiteral("print"),
                                   QStringLiteral("Prints the dump FILE and quits."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption printTo(
        QStringLiteral("print-to"),
        QStringLiteral("Prints the dump FILE on the printer given after it and quits."),
        QStringLiteral("FILE"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Captures from a simulated instrument (zorvik-sim), for this run only."));
    QCommandLineOption quitAfterPaint(QStringLiteral("quit-after-first-paint"),
                                      QStringLiteral("Quits once the window has been painted."));
    quitAfterPaint.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, print, printTo, demo, quitAfterPaint});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A dump file to open."),
                                 QStringLiteral("[file]"));

    // parse is used because process would print the error and end the program itself. On failure
    // the options are not read, so help and version stay false.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Filled in for each line that parses, so that printing the help later needs no parser.
    result.helpText = parser.helpText();
    result.help = parser.isSet(help);
    result.version = parser.isSet(version);
    result.demo = parser.isSet(demo);
    result.quitAfterFirstPaint = parser.isSet(quitAfterPaint);

    // From here on an error can stand beside an action and a file already set, so callers must
    // look at error first.
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(print) && parser.isSet(printTo)) {
        result.error = QStringLiteral("--print and --print-to cannot be used together.");
    } else if (parser.isSet(print)) {
        result.action = ShellCommandLine::Action::Print;
        result.file = parser.value(print);
        if (!positional.isEmpty())
            result.error = QStringLiteral("Unexpected argument: ") + positional.first();
    } else if (parser.isSet(printTo)) {
        // The option takes one value, so the printer is the positional argument: --print-to a.dmp
        // Laser gives the file a.dmp and the printer Laser.
        result.action = ShellCommandLine::Action::PrintTo;
        result.file = parser.value(printTo);
        if (positional.size() != 1)
            result.error = QStringLiteral("--print-to needs a file and a printer name.");
        else
            result.printer = positional.first();
    } else if (positional.size() == 1) {
        result.action = ShellCommandLine::Action::Open;
        result.file = positional.first();
    } else if (positional.size() > 1) {
        result.error = QStringLiteral("Only one dump file can be opened.");
    }
    return result;
}

std::optional<int> AnswerOnTerminal(const ShellCommandLine& command) {
    // The error goes before help: with --help and two files the answer is the error and status 2.
    if (!command.error.isEmpty()) {
        std::fprintf(stderr, "zorvik: %s\n", qPrintable(command.error));
        return 2;
    }
    if (command.help) {
        std::fputs(qPrintable(command.helpText), stdout);
        return 0;
    }
    if (command.version) {
        std::printf("%s\n", kVersionLine);
        return 0;
    }
    return std::nullopt;
}

std::optional<int> AnswerWithoutDisplay(int& argc, char** argv) {
    // A plain QCoreApplication gives the arguments and the program's name
    // for the usage line without connecting to a display.
    const QCoreApplication probe(argc, argv);
    const ShellCommandLine command = ParseCommandLine(QCoreApplication::arguments());
    // A line that failed to parse has both flags false, so it is left to start-up as well.
    if (!command.help && !command.version)
        return std::nullopt;
    return AnswerOnTerminal(command);
}
