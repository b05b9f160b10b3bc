#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace TestSupport {

// How a zorvik-cli run ended: its exit status (-1 when it crashed or was
// killed at the time-out) and everything it wrote.
struct CliRun {
    int status = -1;
    QByteArray out, err;
};

// Starts zorvik-cli ($ZORVIK_CLI) with args in process, for a test that
// acts while it runs; env holds "NAME=value" entries set on top of the
// test's own environment. Tests QSKIP first when BuiltProgram("ZORVIK_CLI")
// is empty.
void StartCli(QProcess& process, const QStringList& args, const QStringList& env = {});

// Runs zorvik-cli to its end, killing it after timeoutMs.
CliRun RunCli(const QStringList& args, const QStringList& env = {}, int timeoutMs = 60000);

// Makes a settings store and a home folder for zorvik-cli inside dir and
// gives the env entries that point it there.
QStringList OwnFolders(const QString& dir);

} // namespace TestSupport
