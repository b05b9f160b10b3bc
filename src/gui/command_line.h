#pragma once

#include <QString>
#include <QStringList>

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
    bool demo = false;                // --demo (hidden)
    bool quitAfterFirstPaint = false; // --quit-after-first-paint (hidden)

    bool help = false; // --help: usage text, then quit
    QString error;     // not empty: the arguments were wrong
    QString helpText;
};

// Reads the arguments (arguments[0] is the program).
ShellCommandLine ParseCommandLine(const QStringList& arguments);
