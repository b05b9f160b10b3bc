/*
 * Handles start-up options that take one value and end the program, and lets other starts go on.
 * The fatal-error box is enabled ahead of the argument check, so a normal start has it too.
 */
#include "gui/hidden_options.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <memory>
#include <string_view>

#include "crash/crash_test.h"
#include "crash/fault_handler.h"

namespace {

constexpr std::string_view kCrashTestOption = "--crash-test";

int ShowFatalErrorBox(int argc, char** argv, const char* message) {
    RemoveFaultHandler();
    std::unique_ptr<QApplication> ownApp;
    // QApplication keeps a reference to argc, so argc must outlive it; this parameter does. The
    // box is declared later and so is destroyed before the application.
    if (!QApplication::instance())
        ownApp = std::make_unique<QApplication>(argc, argv);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zorvik"),
                    QString::fromLocal8Bit(message), QMessageBox::Ok);
    box.exec();
    return 0;
}

int CrashTest(const char* kind) {
    InstallFaultHandler();
    if (!RaiseCrash(kind)) {
        std::fprintf(stderr,
                     "zorvik: unknown crash kind \"%s\" (segv, fpe, abort, throw, stack, "
                     "thread-stack, frame-guard, frame-end)\n",
                     kind);
        return 2;
    }
    // Reached only when the kind was accepted and the process still runs; an unknown kind gives 2.
    return 1;
}

} // namespace

std::optional<int> RunHiddenOption(int argc, char** argv) {
    EnableFatalErrorBox();
    if (argc != 3)
        return std::nullopt;
    const std::string_view option = argv[1];
    if (option == kCrashTestOption)
        return CrashTest(argv[2]);
    if (option == kFatalErrorBoxOption)
        return ShowFatalErrorBox(argc, argv, argv[2]);
    return std::nullopt;
}
