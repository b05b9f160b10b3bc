#include "gui/settings_dialog.h"

#include <QCheckBox>
#include <QPushButton>

#include "base/leading_integer.h"
#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "ui_settings_dialog.h"

ZorvikSettings::ZorvikSettings(CZorvikApp& app, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ZorvikSettings>()), m_app(app) {
    m_ui->setupUi(this);
    m_ui->m_editPort->setText(QString::fromStdString(app.m_strPort));
    m_ui->m_editGpibId->setText(QString::number(app.m_nGpibId));
    m_ui->m_editDumpFile->setText(QString::fromStdString(app.m_strDumpFile));
    m_ui->m_checkClassicPicture->setChecked(app.m_bClassicPicture);
    m_ui->m_checkPrintOneDotPerPixel->setChecked(app.m_bPrintOneDotPerPixel);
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
    SavePictureSettings();
    accept();
}

void ZorvikSettings::SavePictureSettings() {
    using namespace SettingsKeys;
    const bool classic = m_ui->m_checkClassicPicture->isChecked();
    m_app.m_bPrintOneDotPerPixel = m_ui->m_checkPrintOneDotPerPixel->isChecked();
    Profile::WriteProfileBool(kSection, kPrintOneDotPerPixel, m_app.m_bPrintOneDotPerPixel);
    Profile::WriteProfileBool(kSection, kClassicPicture, classic);
    if (classic == m_app.m_bClassicPicture)
        return;
    // The view draws the other picture from the same raster at once.
    m_app.m_bClassicPicture = classic;
    if (IAppHost* host = m_app.Host(); host && host->HasMainWindow())
        host->Repaint();
}
