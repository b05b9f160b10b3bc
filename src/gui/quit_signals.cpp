#include "gui/quit_signals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <csignal>

#include "base/signal_pipe.h"

namespace {

bool g_terminationRequested = false;

// Each open modal dialog or message box ends as if cancelled, which ends
// its own event loop.
void CancelModalDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window))
            if (dialog->isVisible() && dialog->isModal())
                dialog->reject();
}

} // namespace

void QuitOnTerminationSignals() {
    const int pipe = InstallSignalPipe({SIGTERM, SIGINT, SIGHUP});
    if (pipe < 0)
        return; // the signals then keep their default action
    auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [pipe] {
        if (TakeSignal(pipe) == 0)
            return;
        g_terminationRequested = true;
        CancelModalDialogs();
        // Does nothing before the event loop runs; main() then asks
        // TerminationRequested() instead.
        QCoreApplication::quit();
    });
}

bool TerminationRequested() {
    return g_terminationRequested;
}
