#include "gui/send_command_dialog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/zorvik_app.h"
#include "gui/send_history.h"
#include "link/command_translator.h"
#include "ui_send_command_dialog.h"

namespace {

// Between one exchange and the next in the transcript.
const QString kRule = QString(32, QChar(0x2500));

} // namespace

SendCommandDialog::SendCommandDialog(CZorvikApp& app, CommandTranslator& translator,
                                     SendHistory& history, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SendCommandDialog>()), m_app(app),
      m_translator(translator), m_history(history) {
    m_ui->setupUi(this);
    // Answers are columns of figures and instrument texts: fixed pitch,
    // long lines scroll rather than widen the dialog.
    m_ui->m_Result->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_ui->m_Result->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_ui->m_Result->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Nothing to cancel: a Send is done when it returns.
    m_ui->m_btnCancel->setText(tr("Close"));
    m_ui->m_editCommand->installEventFilter(this);
    m_history.Restart();
    connect(m_ui->m_btnSend, &QPushButton::clicked, this, &SendCommandDialog::OnSend);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

SendCommandDialog::~SendCommandDialog() = default;

void SendCommandDialog::OnSend() {
    const QString typed = m_ui->m_editCommand->text();
    m_history.Add(typed);
    // The text in the adapter's 8-bit framing.
    const QByteArray text = typed.toLatin1();
    m_translator.ClearLineBuffer();
    m_translator.TranslateCommands(text.constData(), static_cast<int>(text.size()));
    // The transcript: each line sent, then its answer, a rule between
    // exchanges. The line shows while the answer is awaited.
    QString sent = m_ui->m_Result->document()->isEmpty() ? QString() : kRule + '\n';
    sent += QStringLiteral("> ") + typed + '\n';
    Append(sent);
    m_ui->m_Result->repaint();

    // The exchange runs here on the user-interface thread, so no poll tick
    // runs meanwhile; while "Comm" is on, what it reads goes to the capture
    // buffer as well.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string shown = m_app.SendCommandLine(text.toStdString(), m_Timing);
    QGuiApplication::restoreOverrideCursor();
    QString answer = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
    if (!answer.endsWith('\n'))
        answer += '\n';
    Append(answer);
}

void SendCommandDialog::Append(const QString& text) {
    QPlainTextEdit& result = *m_ui->m_Result;
    result.moveCursor(QTextCursor::End);
    result.insertPlainText(text);
    result.ensureCursorVisible();
}

bool SendCommandDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_ui->m_editCommand || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return QDialog::eventFilter(watched, event);
    const std::optional<QString> line =
        key == Qt::Key_Up ? m_history.Older(m_ui->m_editCommand->text()) : m_history.Newer();
    if (line)
        m_ui->m_editCommand->setText(*line);
    return true;
}
