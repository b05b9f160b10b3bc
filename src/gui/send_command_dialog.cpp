#include "gui/send_command_dialog.h"

#include <QGuiApplication>
#include <QPushButton>

#include "core/zorvik_app.h"
#include "link/command_translator.h"
#include "ui_send_command_dialog.h"

CSendGPIB::CSendGPIB(CZorvikApp& app, CommandTranslator& translator, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CSendGPIB>()), m_app(app),
      m_translator(translator) {
    m_ui->setupUi(this);
    connect(m_ui->m_btnSend, &QPushButton::clicked, this, &CSendGPIB::OnSend);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSendGPIB::~CSendGPIB() = default;

void CSendGPIB::OnSend() {
    // The text in the adapter's 8-bit framing.
    const QByteArray text = m_ui->m_editCommand->text().toLatin1();
    m_translator.ClearLineBuffer();
    m_translator.TranslateCommands(text.constData(), static_cast<int>(text.size()));
    m_ui->m_Result->clear();
    m_ui->m_Result->repaint();

    // The exchange runs here on the user-interface thread, so no poll tick
    // takes the answer's bytes meanwhile.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string shown =
        RunSendExchange(m_app.m_Port, m_app.m_strPort, text.toStdString(), m_Timing);
    QGuiApplication::restoreOverrideCursor();
    m_ui->m_Result->setText(
        QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
}
