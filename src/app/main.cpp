// The desktop program: start-up, the event loop, shutdown.
#include <QApplication>
#include <QIcon>

#include "app/app_shell.h"
#include "app/fault_handler.h"
#include "app/hidden_options.h"
#include "app/quit_signals.h"
#include "app/zorvik_app.h"

// The one application object of the desktop program.
CZorvikApp theApp;

int main(int argc, char* argv[]) {
    // Faults from here on leave the fault log.
    InstallFaultHandler();
    if (const std::optional<int> status = RunHiddenOption(argc, argv))
        return *status;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zorvik.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("zorvik"));
    QuitOnTerminationSignals();

    int status = 0;
    {
        CZorvikShell shell(theApp);
        if (const std::optional<int> early = shell.InitInstance(QApplication::arguments())) {
            status = *early;
            shell.ExitInstance();
        } else {
            QApplication::exec();
            status = shell.ExitInstance();
        }
    }
    return status;
}
