/*
 * Fills the about dialog's form with the program's icon, version and build time, and connects its
 * two buttons: one accepts the dialog, the other deliberately raises an access violation.
 */
#include "gui/about_dialog.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QStyle>

#include "crash/crash_test.h"
#include "ui_about_dialog.h"

namespace {

constexpr int kIconSize = 32;

// Tries the application's window icon, then the desktop theme's, and last a standard icon of the
// style.
QIcon ProgramIcon(const QWidget* dialog) {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("zorvik"));
    if (icon.isNull())
        icon = dialog->style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

} // namespace

QString BuildTimeText() {
    // The compiler sets both values when it compiles this source, so rebuilding other sources
    // alone leaves them unchanged.
    return QStringLiteral("%1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__));
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>()) {
    m_ui->setupUi(this);
    // A fixed frame, sized to its contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->m_Icon->setPixmap(ProgramIcon(this).pixmap(kIconSize, kIconSize));
    m_ui->IDC_VERSION->setText(QStringLiteral(ZORVIK_VERSION_TEXT));
    m_ui->IDC_BUILDTIME->setText(BuildTimeText());
    connect(m_ui->m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->IDC_CRASHME, &QPushButton::clicked, this, &AboutDialog::OnCrashMe);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::OnCrashMe() {
    RaiseAccessViolation();
}
