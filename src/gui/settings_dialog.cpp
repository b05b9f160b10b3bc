#include "gui/settings_dialog.h"

#include <QLayout>
#include <QPushButton>

#include "base/leading_integer.h"
#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "ui_settings_dialog.h"

ZorvikSettings::ZorvikSettings(CZorvikApp& app, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ZorvikSettings>()), m_app(app) {
    m_ui->setupUi(this);
    // A fixed frame that follows its rows.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->m_editPort->setText(QString::fromStdString(app.m_strPort));
    m_ui->m_editGpibId->setText(QString::number(app.m_nGpibId));
    m_ui->m_editDumpFile->setText(QString::fromStdString(app.m_strDumpFile));
    connect(m_ui->m_btnSave, &QPushButton::clicked, this, &ZorvikSettings::OnSave);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ZorvikSettings::~ZorvikSettings() = default;

void ZorvikSettings::OnSave() {
    using namespace SettingsKeys;
    m_app.m_strPort = m_ui->m_editPort->text().toStdString();
    m_app.m_nGpibId = LeadingInteger(m_ui->m_editGpibId->text().toStdString());
    m_app.m_strDumpFile = m_ui->m_editDumpFile->text().toStdString();
    Profile::WriteProfileString(kSection, kPort, m_app.m_strPort);
    Profile::WriteProfileInt(kSection, kId, m_app.m_nGpibId);
    Profile::WriteProfileString(kSection, kDumpFile, m_app.m_strDumpFile);
    accept();
}
