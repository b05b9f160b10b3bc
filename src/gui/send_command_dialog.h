#pragma once

#include <QDialog>
#include <memory>

#include "link/send_exchange.h"

class CZorvikApp;
class CommandTranslator;
class QLabel;
class QLineEdit;
namespace Ui {
class CSendGPIB;
}

// "Send command": the user types GPIB traffic and "++" adapter commands.
// Send runs the text through the command translator (its settings live for
// the whole run), sends it to the adapter as one line and shows the answer
// below. Send never closes the dialog; Enter presses it.
class CSendGPIB : public QDialog {
    Q_OBJECT
public:
    CSendGPIB(CZorvikApp& app, CommandTranslator& translator, QWidget* parent = nullptr);
    ~CSendGPIB() override;

    void OnSend();

    // How long a Send waits for an answer (tests shorten it).
    ExchangeTiming m_Timing;

private:
    std::unique_ptr<Ui::CSendGPIB> m_ui;
    CZorvikApp& m_app;
    CommandTranslator& m_translator;
};
