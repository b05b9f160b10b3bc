/*
 * Lays two pictures over each other and shows the result in a window that leaves the rest of the
 * program usable. ShowComparison reads both files, passes their comparison to the constructor and
 * lets go of the dialog, which deletes itself when closed. The dialog keeps the overlay twice: as
 * dots, which SaveAs writes out, and as the image rendered from them, which is shown.
 */
#include "gui/compare_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "base/exception.h"
#include "core/picture_file.h"
#include "gui/file_dialogs.h"
#include "present/compare.h"
#include "present/dot_image.h"
#include "present/image_export.h"

namespace {

QString Name(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

// Nothing refers to the comparison afterwards, so a temporary will do. m_dots has to stay declared
// before m_overlay: members are initialised in declaration order, and the image is rendered from
// m_dots.
CompareDialog::CompareDialog(const PictureComparison& comparison, const QString& first,
                             const QString& second, QWidget* parent)
    : QDialog(parent), m_dots(comparison.overlay), m_overlay(DotImage(m_dots)),
      m_folder(QFileInfo(first).absolutePath()) {
    setWindowTitle(QStringLiteral("Compare %1 and %2").arg(Name(first), Name(second)));
    m_note = QStringLiteral("Red: only in %1. Blue: only in %2. Black: in both.")
                 .arg(Name(first), Name(second));
    if (comparison.SecondScaled())
        m_note += QStringLiteral("\n%1 (%2 x %3) was scaled to the size of %4 (%5 x %6).")
                      .arg(Name(second))
                      .arg(comparison.secondSize.width())
                      .arg(comparison.secondSize.height())
                      .arg(Name(first))
                      .arg(comparison.firstSize.width())
                      .arg(comparison.firstSize.height());
    // The pixmap goes in before setWidget, because the scroll area takes the label's size from its
    // hint at that moment and does not stretch it later.
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(m_overlay));
    auto* scroll = new QScrollArea;
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(m_note);
    note->setObjectName(QStringLiteral("compareNote"));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* save =
        buttons->addButton(QStringLiteral("&Save As…"), QDialogButtonBox::ActionRole);
    connect(save, &QPushButton::clicked, this, &CompareDialog::SaveAs);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // Leaves room for the note and buttons, up to a limit: a 640 x 480 overlay opens at 700 x 620,
    // a 1600 x 1200 one at 1200 x 900 with scroll bars.
    resize(std::min(m_overlay.width() + 60, 1200), std::min(m_overlay.height() + 140, 900));
}

QString CompareDialog::Note() const {
    return m_note;
}

void CompareDialog::SaveAs() {
    const std::optional<QString> name =
        AskImageFileName(this, m_folder + QStringLiteral("/compare.png"));
    if (!name)
        return;
    const auto saved = SavePictureImage(m_dots, name->toStdString());
    if (!saved)
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The comparison was not saved to %1:\n%2")
                                 .arg(*name, QString::fromStdString(saved.error())));
}

void ShowComparison(const QString& first, const QString& second, QWidget* parent) {
    QImage pictures[2];
    const QString paths[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // A failed read throws before the dialog is created, so no half-filled window appears.
        auto read = ReadPictureFile(paths[i].toStdString());
        if (!read)
            throw CMessageException(read.error());
        pictures[i] = std::move(*read);
    }
    auto* dialog =
        new CompareDialog(ComparePictures(pictures[0], pictures[1]), first, second, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("compareDialog"));
    dialog->show();
}
