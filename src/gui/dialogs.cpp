/*
 * Runs the modal dialogs: each function builds one on the stack, blocks in exec() until it closes
 * and ignores the result code. The convert dialog gets any files passed in before it appears, so
 * its list starts filled.
 */
#include "gui/dialogs.h"

#include "gui/about_dialog.h"
#include "gui/convert_dialog.h"
#include "gui/send_command_dialog.h"
#include "gui/send_history.h"
#include "gui/settings_dialog.h"
#include "link/command_translator.h"

void ShowSettingsDialog(CZorvikApp& app, QWidget* parent) {
    SettingsDialog dialog(app, parent);
    dialog.exec();
}

void ShowSendCommandDialog(CZorvikApp& app, QWidget* parent) {
    SendCommandDialog dialog(app, TheCommandTranslator(), TheSendHistory(), parent);
    dialog.exec();
}

void ShowAboutDialog(QWidget* parent) {
    AboutDialog dialog(parent);
    dialog.exec();
}

void ShowConvertDialog(CZorvikApp& app, QWidget* parent, const QStringList& files) {
    ConvertDialog dialog(app, parent);
    if (!files.isEmpty())
        dialog.AddFiles(files);
    dialog.exec();
}
