#include "gui/command_line.h"

#include <QCommandLineParser>

ShellCommandLine ParseCommandLine(const QStringList& arguments) {
    ShellCommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Captures, shows and prints the screen "
                                                    "print-outs of a GPIB instrument."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Shows this help."));
    const QCommandLineOption print(QStringLiteral("print"),
                                   QStringLiteral("Prints the dump FILE and quits."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption printTo(
        QStringLiteral("print-to"),
        QStringLiteral("Prints the dump FILE on the printer given after it and quits."),
        QStringLiteral("FILE"));
    QCommandLineOption demo(QStringLiteral("demo"),
                            QStringLiteral("Captures from a simulated instrument."));
    demo.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption quitAfterPaint(QStringLiteral("quit-after-first-paint"),
                                      QStringLiteral("Quits once the window has been painted."));
    quitAfterPaint.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, print, printTo, demo, quitAfterPaint});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A dump file to open."),
                                 QStringLiteral("[file]"));

    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    result.helpText = parser.helpText();
    result.help = parser.isSet(help);
    result.demo = parser.isSet(demo);
    result.quitAfterFirstPaint = parser.isSet(quitAfterPaint);

    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(print) && parser.isSet(printTo)) {
        result.error = QStringLiteral("--print and --print-to cannot be used together.");
    } else if (parser.isSet(print)) {
        result.action = ShellCommandLine::Action::Print;
        result.file = parser.value(print);
        if (!positional.isEmpty())
            result.error = QStringLiteral("Unexpected argument: ") + positional.first();
    } else if (parser.isSet(printTo)) {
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
