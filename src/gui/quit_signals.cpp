#include "gui/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "base/signal_pipe.h"

void QuitOnTerminationSignals() {
    const int pipe = InstallSignalPipe({SIGTERM, SIGINT, SIGHUP});
    if (pipe < 0)
        return; // the signals then keep their default action
    auto* notifier = new QSocketNotifier(pipe, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [pipe] {
        if (TakeSignal(pipe) != 0)
            QCoreApplication::quit();
    });
}
