#pragma once

#include <QDialog>
#include <memory>

#include "link/port_list.h"

class CZorvikApp;
class NetPrinterGroup;
class PlotSettingsGroup;
class QCheckBox;
namespace Ui {
class SettingsDialog;
}

// "Settings": the port, the instrument's GPIB address, the dump name
// pattern, the instrument profile Get Screen runs ("Automatic": the one
// that matches the instrument), the picture's settings (the classic
// picture, one printer dot per pixel, monochrome prints, the printed
// aspect), the capture's (talk-only instruments, the network printer's
// addresses) and the plots' (pen colours, monochrome, image size, the
// plotter address). Filled from the application's settings when it opens; Save
// applies the edited settings and writes them to the settings store at
// once; Cancel changes nothing.
//
// The port is chosen from the serial ports that exist or typed. "Set on
// adapter" sends the address to the adapter at once; an address that is no
// whole number from 0 to 30 is refused with the rule, and neither Save nor
// "Set on adapter" takes it. Below the pattern the
// dialog shows the name the next dump will get, and warns when the pattern
// has no number or its folder cannot be made; "Browse…" picks the folder.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // ports: where the list of serial ports is read from.
    explicit SettingsDialog(CZorvikApp& app, QWidget* parent = nullptr,
                            const PortListRoots& ports = {});
    ~SettingsDialog() override;

    void OnSave();
    void OnSetAddress();
    void OnBrowse();
    void CheckAddress();

private:
    void ShowNextDump();

    std::unique_ptr<Ui::SettingsDialog> m_ui;
    CZorvikApp& m_app;
    PlotSettingsGroup* m_plots = nullptr;
    NetPrinterGroup* m_capture = nullptr;
    QCheckBox* m_copyEachCapture = nullptr;
    QCheckBox* m_notifyOnCapture = nullptr;
};
