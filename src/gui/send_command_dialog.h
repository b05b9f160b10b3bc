#pragma once

#include <QDialog>
#include <memory>

#include "link/send_exchange.h"

class CZorvikApp;
class CommandTranslator;
class SendHistory;
namespace Ui {
class SendCommandDialog;
}

// "Send command": the user types GPIB traffic and "++" adapter commands.
// Send runs the text through the command translator (its settings live for
// the whole run), sends it to the adapter as one line and adds the line and
// its answer to the transcript below (fixed pitch, long lines wrapped, a
// rule between exchanges). Send never closes the dialog; Enter presses it;
// Close does. The box keeps its text. Up and Down in the box walk the lines
// sent in this run.
class SendCommandDialog : public QDialog {
    Q_OBJECT
public:
    SendCommandDialog(CZorvikApp& app, CommandTranslator& translator, SendHistory& history,
                      QWidget* parent = nullptr);
    ~SendCommandDialog() override;

    void OnSend();

    // How long a Send waits for an answer (tests shorten it).
    ExchangeTiming m_Timing;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Append(const QString& text);

    std::unique_ptr<Ui::SendCommandDialog> m_ui;
    CZorvikApp& m_app;
    CommandTranslator& m_translator;
    SendHistory& m_history;
};
