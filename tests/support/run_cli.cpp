/*
 * Runs the command-line program as a child process. RunCli starts it through StartCli, waits for
 * its end and collects status and output, while OwnFolders prepares folders and the environment
 * entries that name them.
 */
#include "support/run_cli.h"

#include <QDir>

#include "support/test_support.h"

namespace TestSupport {

void StartCli(QProcess& process, const QStringList& args, const QStringList& env) {
    if (!env.isEmpty()) {
        // The child gets exactly the environment set here, so it starts from a copy of the test's
        // own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Splits at the first '=' only: "A=b=c" sets A to "b=c".
        for (const QString& entry : env)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(environment);
    }
    process.start(BuiltProgram("ZORVIK_CLI"), args);
}

CliRun RunCli(const QStringList& args, const QStringList& env, int timeoutMs) {
    QProcess process;
    StartCli(process, args, env);
    CliRun run;
    if (!process.waitForStarted())
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, so its status and remaining output can be read.
        process.waitForFinished();
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList OwnFolders(const QString& dir) {
    QDir(dir).mkpath("config");
    QDir(dir).mkpath("home");
    return {"XDG_CONFIG_HOME=" + dir + "/config", "HOME=" + dir + "/home"};
}

} // namespace TestSupport
