#pragma once

#include <QStringList>
#include <string>
#include <vector>

// One sub-command of zorvik-cli. args[0] is "zorvik-cli <name>", the rest
// are the command's own arguments. Returns the process's exit status.
struct CliCommand {
    const char* name;
    const char* synopsis;
    int (*run)(const QStringList& args);
};

int RunDecode(const QStringList& args);
int RunConvert(const QStringList& args);
int RunCompare(const QStringList& args);
int RunCapture(const QStringList& args);
int RunServe(const QStringList& args);
int RunCheckCrc(const QStringList& args);
int RunSaveState(const QStringList& args);
int RunRestoreState(const QStringList& args);
int RunIdentify(const QStringList& args);
int RunGrab(const QStringList& args);
int RunTrace(const QStringList& args);

struct AppSettings;
class QCommandLineOption;
class QCommandLineParser;

// Adds --help and parses args. False when the command is to end at once
// with status: 2 after a parse error, 0 after printing the help, whose
// usage line names "zorvik-cli <command>".
bool ParseCommand(QCommandLineParser& parser, const QStringList& args, int& status);

// Prints "zorvik-cli: <text>" on stderr and returns 1; the std::string form
// prints the text's bytes as they are (file names in any encoding).
int Fail(const QString& text);
int Fail(const std::string& text);

// The command line as the bytes given, kept by main before Qt decodes it:
// file names go on to the files as they were typed, so a name that is not
// valid UTF-8 still opens.
void KeepNativeArguments(int argc, char** argv);
// The given bytes of each of args (arguments as Qt decoded them, in the
// order of the command line), or its UTF-8 when it was not on the command
// line.
std::vector<std::string> NativeArguments(const QStringList& args);
std::string NativeArgument(const QString& arg);

// Said in the help of commands that take file names.
inline constexpr const char* kEndOfOptionsHelp =
    "-- ends the options: every argument after it is a file, even one that begins with -.";

// --printed-aspect: the picture as the paper shows it, for this run.
const QCommandLineOption& PrintedAspectOption();
// Prints a parse error with the command's help hint and returns 2.
int UsageError(const QString& text);

// The stored settings, the copy a command overrides for its run; a stored
// value that was replaced is named on stderr.
AppSettings StoredSettings();

// --port P: the port for this run; the stored setting is not changed.
const QCommandLineOption& PortOption();
// Puts the --port value, when given, into the settings' port.
void ApplyPortOption(const QCommandLineParser& parser, AppSettings& settings);

// --rotate DEG: a clockwise turn of the picture for this run, 0, 90, 180
// or 270 (the stored setting is not changed).
const QCommandLineOption& RotateOption();
inline constexpr const char* kRotateError = "--rotate takes 0, 90, 180 or 270 (degrees clockwise)";
// Reads --rotate into rotation when it is given. False when it is not one
// of the four turns; rotation is then left as it was.
bool ReadRotateOption(const QCommandLineParser& parser, int& rotation);

// The shortest poll period: a shorter one only burns the processor and
// splits a print that arrives between ticks into partial dumps.
inline constexpr int kMinTickMs = 10;
inline constexpr const char* kTickMsError = "--tick-ms takes a number of milliseconds, 10 or more";

// Reads the number option name into value when it is given. False when it
// is not a number of at least minimum; value is then left as it was.
bool ReadNumberOption(const QCommandLineParser& parser, const QString& name, int minimum,
                      int& value);
