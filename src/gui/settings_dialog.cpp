#include "gui/settings_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "base/folder_check.h"
#include "base/home_folder.h"
#include "base/leading_integer.h"
#include "base/settings_keys.h"
#include "capture/dump_name.h"
#include "core/app_host.h"
#include "core/dump_pattern_check.h"
#include "core/profiles.h"
#include "core/zorvik_app.h"
#include "gui/net_printer_group.h"
#include "gui/plot_settings_group.h"
#include "link/adapter_address.h"
#include "ui_settings_dialog.h"

namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The file-name part of a pattern; the default's when the pattern has none.
std::string PatternFileName(const std::string& pattern) {
    std::string name = pattern.substr(pattern.find_last_of('/') + 1);
    if (!name.empty())
        return name;
    const std::string fallback = SettingsKeys::kDefaultDumpFile;
    return fallback.substr(fallback.find_last_of('/') + 1);
}

// A folder in the home folder written as "~/...", as the default pattern is.
std::string HomeRelative(const std::string& folder) {
    const QString home = QDir::cleanPath(FromStd(HomeFolder()));
    const QString path = QDir::cleanPath(FromStd(folder));
    if (home != "/" && path.startsWith(home + "/"))
        return ("~" + path.mid(home.size())).toStdString();
    return path.toStdString();
}

// The nearest folder of the name that exists, where a folder dialog starts.
QString ExistingFolderOf(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path(name).parent_path();
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        folder = folder.parent_path();
    return folder.empty() ? FromStd(HomeFolder()) : FromStd(folder.string());
}

// "Automatic" first, then every profile by name with what it is for; a
// chosen name that no profile has any more stays, marked, so that saving
// does not drop it unseen.
void FillProfiles(QComboBox& combo, const ProfileSet& profiles, const std::string& chosen) {
    combo.addItem("Automatic: the profile that matches the instrument", QString());
    for (const InstrumentProfile& profile : profiles.profiles)
        combo.addItem(FromStd(profile.name + " — " + profile.instrument), FromStd(profile.name));
    if (!chosen.empty() && !profiles.Find(chosen))
        combo.addItem(FromStd(chosen + " (no such profile)"), FromStd(chosen));
    combo.setCurrentIndex(std::max(0, combo.findData(FromStd(chosen))));
    // The descriptions are long: the field keeps the dialog's width, and
    // the list shows them whole.
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(40);
    combo.view()->setMinimumWidth(combo.view()->sizeHintForColumn(0));
}

constexpr const char* kAddressRule = "A GPIB address is a whole number from 0 to 30.";

// The GPIB address typed in the field: a whole number in the GPIB range,
// blanks around it allowed; nothing for any other text.
std::optional<int> FieldAddress(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 2 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    const int address = digits.toInt();
    if (!SettingsKeys::kGpibAddressRange.Contains(address))
        return std::nullopt;
    return address;
}

} // namespace

SettingsDialog::SettingsDialog(CZorvikApp& app, QWidget* parent, const PortListRoots& ports)
    : QDialog(parent), m_ui(std::make_unique<Ui::SettingsDialog>()), m_app(app) {
    m_ui->setupUi(this);
    // A fixed frame that follows its rows.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->m_comboPort->SetRoots(ports);
    const AppSettings& settings = app.Settings();
    m_ui->m_comboPort->SetPortName(FromStd(settings.m_strPort));
    m_ui->m_editGpibId->setText(QString::number(settings.m_nGpibId));
    m_ui->m_editDumpFile->setText(FromStd(settings.m_strDumpFile));
    // The labels of the rows with notes below their field stand level with
    // the field.
    m_ui->m_labelGpibId->setMinimumHeight(m_ui->m_editGpibId->sizeHint().height());
    m_ui->m_labelDumpFile->setMinimumHeight(m_ui->m_editDumpFile->sizeHint().height());
    ShowNextDump();
    connect(m_ui->m_editDumpFile, &QLineEdit::textChanged, this, &SettingsDialog::ShowNextDump);
    connect(m_ui->m_editGpibId, &QLineEdit::textChanged, this, &SettingsDialog::ShowNextDump);
    connect(m_ui->m_editGpibId, &QLineEdit::textChanged, this, &SettingsDialog::CheckAddress);
    connect(m_ui->m_btnSetAddress, &QPushButton::clicked, this, &SettingsDialog::OnSetAddress);
    connect(m_ui->m_btnBrowse, &QPushButton::clicked, this, &SettingsDialog::OnBrowse);
    FillProfiles(*m_ui->m_comboProfile, LoadProfiles(), settings.m_strInstrumentProfile);
    m_ui->m_checkClassicPicture->setChecked(settings.m_bClassicPicture);
    m_ui->m_checkPrintOneDotPerPixel->setChecked(settings.m_bPrintOneDotPerPixel);
    m_ui->m_checkMonochromePrints->setChecked(settings.m_bMonochromePrints);
    m_ui->m_checkPrintedAspect->setChecked(settings.m_bPrintedAspect);
    auto* grid = static_cast<QGridLayout*>(layout());
    // What follows a saved capture.
    m_copyEachCapture = new QCheckBox(tr("Copy each new capture to the clipboard"), this);
    m_copyEachCapture->setObjectName("m_checkCopyEachCapture");
    m_copyEachCapture->setChecked(settings.m_bCopyEachCapture);
    m_notifyOnCapture = new QCheckBox(tr("Notify when a capture is saved"), this);
    m_notifyOnCapture->setObjectName("m_checkNotifyOnCapture");
    m_notifyOnCapture->setChecked(settings.m_bNotifyOnCapture);
    for (QCheckBox* check : {m_copyEachCapture, m_notifyOnCapture})
        grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    m_capture = new NetPrinterGroup(this);
    m_capture->SetValues(settings);
    grid->addWidget(m_capture, grid->rowCount(), 0, 1, grid->columnCount());
    m_plots = new PlotSettingsGroup(this);
    m_plots->SetValues(settings.m_PlotSettings, settings.m_nPlotterAddress);
    grid->addWidget(m_plots, grid->rowCount(), 0, 1, grid->columnCount());
    // The new fields come after the checkboxes, before Save.
    setTabOrder(m_ui->m_checkPrintedAspect, m_copyEachCapture);
    setTabOrder(m_copyEachCapture, m_notifyOnCapture);
    QWidget* previous = m_notifyOnCapture;
    QList<QWidget*> fields = m_capture->findChildren<QWidget*>();
    fields += m_plots->findChildren<QWidget*>();
    for (QWidget* field : fields)
        if (field->focusPolicy() & Qt::TabFocus) {
            setTabOrder(previous, field);
            previous = field;
        }
    setTabOrder(previous, m_ui->m_btnSave);
    connect(m_ui->m_btnSave, &QPushButton::clicked, this, &SettingsDialog::OnSave);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CheckAddress();
    m_ui->m_comboPort->setFocus();
}

SettingsDialog::~SettingsDialog() = default;

// An address that is no GPIB address is refused at the field: the rule
// shows below it, and neither Save nor "Set on adapter" takes it.
void SettingsDialog::CheckAddress() {
    const bool valid = FieldAddress(m_ui->m_editGpibId->text()).has_value();
    m_ui->m_labelAddressResult->setText(valid ? QString() : QString(kAddressRule));
    m_ui->m_labelAddressResult->setVisible(!valid);
    m_ui->m_btnSave->setEnabled(valid);
    m_ui->m_btnSetAddress->setEnabled(valid);
}

// The settings as they stand now (a dump saved while the dialog was open
// has moved the counter on), with the dialog's fields in place of those it
// shows, applied and stored. A store that cannot be written is reported;
// the values hold for this run all the same.
void SettingsDialog::OnSave() {
    const std::optional<int> address = FieldAddress(m_ui->m_editGpibId->text());
    if (!address)
        return;
    AppSettings edited = m_app.Settings();
    edited.m_strPort = m_ui->m_comboPort->PortName().toStdString();
    edited.m_nGpibId = *address;
    edited.m_strDumpFile = m_ui->m_editDumpFile->text().toStdString();
    edited.m_strInstrumentProfile = m_ui->m_comboProfile->currentData().toString().toStdString();
    edited.m_bClassicPicture = m_ui->m_checkClassicPicture->isChecked();
    edited.m_bPrintOneDotPerPixel = m_ui->m_checkPrintOneDotPerPixel->isChecked();
    edited.m_bMonochromePrints = m_ui->m_checkMonochromePrints->isChecked();
    edited.m_bPrintedAspect = m_ui->m_checkPrintedAspect->isChecked();
    edited.m_bCopyEachCapture = m_copyEachCapture->isChecked();
    edited.m_bNotifyOnCapture = m_notifyOnCapture->isChecked();
    edited.m_nPlotterAddress = m_plots->PlotterAddress();
    edited.m_PlotSettings = m_plots->Values();
    // An address the network printer cannot listen on is refused here,
    // with the reason, rather than when the mode is switched on.
    if (m_capture->TakeValues(edited))
        return;
    const auto written = m_app.ApplySettings(edited);
    if (!written && m_app.Host())
        m_app.Host()->ReportWarning("The settings were not stored for the next start: " +
                                    written.error());
    accept();
}

// Sends "++addr N" for the address in the field, through the connection's
// port while one is open, else through the port in the field, and says
// what happened.
void SettingsDialog::OnSetAddress() {
    const std::optional<int> address = FieldAddress(m_ui->m_editGpibId->text());
    QString said;
    if (!address) {
        said = kAddressRule;
    } else {
        const std::string port = m_app.Port().IsOpen()
                                     ? m_app.Port().Name()
                                     : m_ui->m_comboPort->PortName().toStdString();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto sent = SetAdapterAddress(m_app.Port(), port, *address);
        QGuiApplication::restoreOverrideCursor();
        said = sent ? QString("Sent \"%1\" to the adapter on %2.")
                          .arg(FromStd(AddressCommand(*address)), FromStd(port))
                    : FromStd(sent.error());
    }
    m_ui->m_labelAddressResult->setText(said);
    m_ui->m_labelAddressResult->show();
}

// Puts the chosen folder in front of the pattern's file name.
void SettingsDialog::OnBrowse() {
    const std::string pattern = m_ui->m_editDumpFile->text().toStdString();
    const QString start = ExistingFolderOf(NumberedDumpName(pattern, 1));
    const QString folder =
        QFileDialog::getExistingDirectory(this, "Folder for screen dumps", start);
    if (folder.isEmpty())
        return;
    m_ui->m_editDumpFile->setText(
        FromStd(HomeRelative(folder.toStdString()) + "/" + PatternFileName(pattern)));
}

// The name the next dump will get under the pattern in the field (its
// date and time those of now, its address the one in the field), and what
// is wrong with the pattern.
void SettingsDialog::ShowNextDump() {
    const std::string pattern = m_ui->m_editDumpFile->text().toStdString();
    const DumpNameFields fields = DumpNameFields::At(
        std::chrono::system_clock::now(), LeadingInteger(m_ui->m_editGpibId->text().toStdString()));
    const std::optional<int> number = FreeDumpNumber(
        pattern, NextDumpNumber(m_app.Settings().m_nLastDump), CZorvikApp::kMaxDumpTries, fields);
    QStringList warnings;
    if (number) {
        const std::string name = NumberedDumpName(pattern, *number, fields);
        m_ui->m_labelNextDump->setText("Next dump: " + FromStd(name));
        if (const auto folder = CheckSaveFolder(std::filesystem::path(name).parent_path()); !folder)
            warnings << "Its folder cannot be made: " + FromStd(folder.error()) + ".";
    } else {
        m_ui->m_labelNextDump->setText("Next dump: none, every name the pattern gives is taken.");
    }
    for (const std::string& warning : DumpPatternWarnings(pattern))
        warnings << FromStd(warning);
    m_ui->m_labelDumpWarning->setText(warnings.join('\n'));
    m_ui->m_labelDumpWarning->setVisible(!warnings.isEmpty());
}
