#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <optional>

// Answers the real modal boxes and file dialogs of the program under test:
// every few milliseconds it looks at the active modal widget; a message box
// is recorded and closed, a file dialog is recorded and answered with the
// next queued file name (or cancelled when none is queued); a text input
// dialog likewise takes the next queued text.
class ModalAnswerer : public QObject {
public:
    struct FileDialogSeen {
        QStringList nameFilters;
        QString defaultSuffix;
        QFileDialog::AcceptMode acceptMode;
        bool confirmsOverwrite;
        QString proposed; // the file the dialog had selected when it opened
    };

    ModalAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
        m_timer.start(10);
    }

    void QueueFileName(const QString& path) { m_answers << path; }
    void QueueText(const QString& text) { m_answers << text; }

    QStringList boxTexts;
    QList<FileDialogSeen> fileDialogs;
    int inputDialogs = 0;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxTexts << box->text();
            box->done(QMessageBox::Ok);
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            ++inputDialogs;
            if (m_answers.isEmpty()) {
                input->reject();
            } else {
                input->setTextValue(m_answers.takeFirst());
                input->accept();
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            const QStringList selected = dialog->selectedFiles();
            fileDialogs << FileDialogSeen{dialog->nameFilters(), dialog->defaultSuffix(),
                                          dialog->acceptMode(),
                                          !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                                          selected.isEmpty() ? QString() : selected.first()};
            if (m_answers.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user would: selectFile
                // leaves the field alone while it has the focus. Typing
                // there unselects the file selected in the list, but only
                // while the field has the focus, which a window that is
                // not active never gives: the list is unselected here.
                for (auto* files : dialog->findChildren<QAbstractItemView*>())
                    files->clearSelection();
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(m_answers.takeFirst());
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the name
            }
        }
    }

    QTimer m_timer;
    QStringList m_answers;
};
