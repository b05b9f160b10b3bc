#pragma once

#include <QStringList>

class CZorvikApp;
class QWidget;

// The application's own modal dialogs. The poll goes on while they are open.
void ShowSettingsDialog(CZorvikApp& app, QWidget* parent);    // File > Settings
void ShowSendCommandDialog(CZorvikApp& app, QWidget* parent); // File > Send command
void ShowAboutDialog(QWidget* parent);                        // Help > About Zorvik…
// File > Convert Dumps…, with files already listed (dropped on the window).
void ShowConvertDialog(CZorvikApp& app, QWidget* parent, const QStringList& files = {});
