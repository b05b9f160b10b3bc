/*
 * Gives the sub-commands their shared option objects, parsing, error output and settings copy. A
 * command adds its options to a parser, calls ParseCommand and goes on only when that returns
 * true. The Read and Apply helpers then move given values into the caller's variables and leave
 * them alone otherwise. The native argument list is process-wide state, which KeepNativeArguments
 * must fill before NativeArguments can find bytes in it.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "cli/commands.h"
#include "core/app_settings.h"

int Fail(const QString& text) {
    std::fprintf(stderr, "zorvik-cli: %s\n", qUtf8Printable(text));
    return 1;
}

AppSettings StoredSettings() {
    AppSettings settings;
    for (const std::string& text : settings.Read())
        std::fprintf(stderr, "zorvik-cli: %s\n", text.c_str());
    return settings;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "zorvik-cli: %s\n", text.c_str());
    return 1;
}

namespace {

std::vector<std::string>& NativeCommandLine() {
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

void KeepNativeArguments(int argc, char** argv) {
    // Copies the strings, so later changes to argv by the Qt application object do not reach the
    // list.
    NativeCommandLine().assign(argv, argv + argc);
}

std::vector<std::string> NativeArguments(const QStringList& args) {
    const std::vector<std::string>& native = NativeCommandLine();
    std::vector<std::string> out;
    std::size_t next = 0;
    for (const QString& arg : args) {
        std::size_t at = next;
        // The search only moves forward, and a miss leaves next where it was. With native a, b and
        // args b, a, the b matches at index 1 and next becomes 2, so a is not found and falls back
        // to UTF-8.
        while (at < native.size() && QString::fromLocal8Bit(native[at]) != arg)
            ++at;
        if (at < native.size()) {
            out.push_back(native[at]);
            // Stepping past the match gives two names that decode to the same text their own bytes
            // each.
            next = at + 1;
        } else {
            out.push_back(arg.toStdString());
        }
    }
    return out;
}

std::string NativeArgument(const QString& arg) {
    return NativeArguments({arg}).front();
}

const QCommandLineOption& PrintedAspectOption() {
    static const QCommandLineOption option{
        "printed-aspect",
        "Show the picture as the paper would, its coarser axis scaled up to the finer one's "
        "dpi, for this run (the stored setting is not changed)."};
    return option;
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
    // Replaces the first occurrence only, the one in the usage line. An empty program name would
    // match at index 0 and push the command name in front of the text.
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

void ApplyPortOption(const QCommandLineParser& parser, AppSettings& settings) {
    if (parser.isSet(PortOption()))
        settings.m_strPort = parser.value(PortOption()).toStdString();
}

const QCommandLineOption& RotateOption() {
    static const QCommandLineOption option{
        "rotate",
        "Turn the picture DEG degrees clockwise (0, 90, 180 or 270) for this run (the stored "
        "setting is not changed).",
        "DEG"};
    return option;
}

bool ReadRotateOption(const QCommandLineParser& parser, int& rotation) {
    if (!parser.isSet(RotateOption()))
        return true;
    bool ok = false;
    const int degrees = parser.value(RotateOption()).toInt(&ok);
    // Text such as "abc" converts to 0, itself a valid turn, so ok has to be tested too.
    if (!ok || (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270))
        return false;
    rotation = degrees;
    return true;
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
