/*
 * Runs each dialog modally from the stack, so a call returns only once its dialog has closed, and
 * the dialog's result is ignored.
 */
#include "app/dialogs.h"

#include "app/about_dialog.h"
#include "app/settings_dialog.h"
#include "link/command_translator.h"
#include "link/send_command_dialog.h"

void ShowSettingsDialog(CZorvikApp& app, QWidget* parent) {
    ZorvikSettings dialog(app, parent);
    dialog.exec();
}

void ShowSendCommandDialog(CZorvikApp& app, QWidget* parent) {
    CSendGPIB dialog(app, TheCommandTranslator(), parent);
    dialog.exec();
}

void ShowAboutDialog(QWidget* parent) {
    CAboutDlg dialog(parent);
    dialog.exec();
}
