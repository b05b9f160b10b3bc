#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the desktop program's command line asks for.
struct ShellCommandLine {
    enum class Action {
        NewDocument, // no argument: a new, empty document
        Open,        // a dump file to open
        Print,       // --print FILE: open, print on the chosen printer, quit
        PrintTo,     // --print-to FILE PRINTER: the same on the named printer
    };
    Action action = Action::NewDocument;
    QString file;
    QString printer;
    bool demo = false;                // --demo
    bool quitAfterFirstPaint = false; // --quit-after-first-paint (hidden)

    bool help = false;    // --help: usage text, then quit
    bool version = false; // --version: "zorvik 1.0.0.3", then quit
    QString error;        // not empty: the arguments were wrong
    QString helpText;
};

// Reads the arguments (arguments[0] is the program).
ShellCommandLine ParseCommandLine(const QStringList& arguments);

// Answers --help and --version on stdout and wrong arguments on stderr;
// returns the exit status then, nullopt when the program is to start.
std::optional<int> AnswerOnTerminal(const ShellCommandLine& command);

// --help and --version, answered before the QApplication exists, so that
// they need no display. Other arguments are left to start-up.
std::optional<int> AnswerWithoutDisplay(int& argc, char** argv);
