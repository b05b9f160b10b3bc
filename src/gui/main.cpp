// The desktop program: start-up, the event loop, shutdown.
#include <QApplication>
#include <QIcon>

#include "core/zorvik_app.h"
#include "crash/fault_handler.h"
#include "crash/module_table.h"
#include "gui/command_line.h"
#include "gui/hidden_options.h"
#include "gui/quit_signals.h"
#include "gui/zorvik_shell.h"

int main(int argc, char* argv[]) {
    // Faults from here on leave the fault log.
    InstallFaultHandler();
    if (const std::optional<int> status = RunHiddenOption(argc, argv))
        return *status;
    if (const std::optional<int> status = AnswerWithoutDisplay(argc, argv))
        return *status;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zorvik.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("zorvik"));
    QuitOnTerminationSignals();

    // The program's one application object; it outlives its shell.
    CZorvikApp app;
    int status = 0;
    {
        ZorvikShell shell(app);
        if (const std::optional<int> early = shell.InitInstance(QApplication::arguments())) {
            status = *early;
            shell.ExitInstance();
        } else if (TerminationRequested()) {
            // A signal came during start-up (it closed a message box): the
            // program ends without running the event loop, as a failure.
            shell.ExitInstance();
            status = 1;
        } else {
            // The platform plugin and whatever else start-up loaded are in
            // by now: the fault log names them too.
            RecordLoadedModules();
            QApplication::exec();
            status = shell.ExitInstance();
        }
    }
    return status;
}
