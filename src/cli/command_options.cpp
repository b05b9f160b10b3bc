#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "cli/commands.h"
#include "core/zorvik_app.h"

int Fail(const QString& text) {
    std::fprintf(stderr, "zorvik-cli: %s\n", qUtf8Printable(text));
    return 1;
}

bool ParseCommand(QCommandLineParser& parser, const QStringList& args, int& status) {
    parser.addHelpOption();
    if (!parser.parse(args)) {
        status = UsageError(parser.errorText());
        return false;
    }
    if (!parser.isSet(QStringLiteral("help")))
        return true;
    QString help = parser.helpText();
    const QString program = QCoreApplication::arguments().value(0);
    if (!program.isEmpty())
        help.replace(help.indexOf(program), program.size(), args.constFirst());
    std::fputs(qUtf8Printable(help), stdout);
    status = 0;
    return false;
}

int UsageError(const QString& text) {
    std::fprintf(stderr, "zorvik-cli: %s\n", qUtf8Printable(text));
    return 2;
}

const QCommandLineOption& PortOption() {
    static const QCommandLineOption option{
        "port",
        "Serial port, or LAN adapter as HOST:PORT, for this run (the stored setting is not "
        "changed).",
        "P"};
    return option;
}

void ApplyPortOption(const QCommandLineParser& parser, CZorvikApp& app) {
    if (parser.isSet(PortOption()))
        app.m_strPort = parser.value(PortOption()).toStdString();
}

bool ReadNumberOption(const QCommandLineParser& parser, const QString& name, int minimum,
                      int& value) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < minimum)
        return false;
    value = number;
    return true;
}
