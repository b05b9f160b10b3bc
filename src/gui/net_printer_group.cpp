/*
 * Lets the user edit the capture settings and checks the listening addresses before any value is
 * kept. SetValues fills the fields from the settings; TakeValues trims both addresses, has
 * AddressProblem judge them and writes back only when it finds nothing wrong. A reason for refusal
 * stays visible until an address is typed in or a later TakeValues succeeds. LPD has no on/off
 * setting of its own: an empty LPD address stands for off.
 */
#include "gui/net_printer_group.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "base/settings_keys.h"
#include "link/print_listener.h"

namespace {

// Why the edited addresses cannot be listened on; nullopt when they can.
std::optional<QString> AddressProblem(const QString& raw, bool lpdOn, const QString& lpd) {
    // An empty raw address is allowed as long as LPD is on; only with neither is there nothing to
    // listen on.
    if (raw.isEmpty() && !lpdOn)
        return QObject::tr("The network printer needs a port: give the raw TCP address, or "
                           "tick LPD.");
    if (!raw.isEmpty())
        if (const auto problem = ListenAddressProblem(raw.toStdString()))
            return QObject::tr("Raw TCP address: ") + QString::fromStdString(*problem) + ".";
    // With LPD off its address is not looked at, so leftover text there cannot block a save.
    if (lpdOn) {
        if (const auto problem = ListenAddressProblem(lpd.toStdString()))
            return QObject::tr("LPD address: ") + QString::fromStdString(*problem) + ".";
        if (lpd == raw)
            return QObject::tr("The raw TCP and LPD addresses are the same: each needs a port "
                               "of its own.");
    }
    return std::nullopt;
}

} // namespace

NetPrinterGroup::NetPrinterGroup(QWidget* parent)
    : QGroupBox(tr("Capture"), parent),
      m_listenOnly(new QCheckBox(tr("Instrument prints in &talk-only mode"), this)),
      m_raw(new QLineEdit(this)), m_lpdOn(new QCheckBox(tr("Also take &LPD jobs on"), this)),
      m_lpd(new QLineEdit(this)), m_problem(new QLabel(this)) {
    setObjectName(QStringLiteral("netPrinterGroup"));
    m_listenOnly->setObjectName(QStringLiteral("m_checkListenOnly"));
    m_listenOnly->setToolTip(
        tr("For instruments that print with no controller on the bus: the adapter listens "
           "in device mode (++mode 0, ++lon 1)"));
    m_raw->setObjectName(QStringLiteral("m_editNetPrinterRaw"));
    m_raw->setPlaceholderText(QString::fromUtf8(SettingsKeys::kDefaultNetPrinterRaw));
    m_lpdOn->setObjectName(QStringLiteral("m_checkNetPrinterLpd"));
    m_lpd->setObjectName(QStringLiteral("m_editNetPrinterLpd"));
    m_problem->setObjectName(QStringLiteral("m_labelNetPrinterProblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_problem->hide();
    auto* form = new QFormLayout(this);
    form->addRow(m_listenOnly);
    auto* rawLabel = new QLabel(tr("Network printer, &raw TCP:"), this);
    rawLabel->setBuddy(m_raw);
    form->addRow(rawLabel, m_raw);
    form->addRow(m_lpdOn, m_lpd);
    form->addRow(m_problem);
    connect(m_lpdOn, &QCheckBox::toggled, m_lpd, &QWidget::setEnabled);
    // textEdited is sent for typing only, so filling the fields from SetValues leaves a shown
    // reason alone.
    for (QLineEdit* edit : {m_raw, m_lpd})
        connect(edit, &QLineEdit::textEdited, m_problem, &QWidget::hide);
}

void NetPrinterGroup::SetValues(const AppSettings& settings) {
    m_listenOnly->setChecked(settings.m_bListenOnly);
    m_raw->setText(QString::fromStdString(settings.m_strNetPrinterRaw));
    const bool lpdOn = !settings.m_strNetPrinterLpd.empty();
    m_lpdOn->setChecked(lpdOn);
    // Set directly because toggled is sent only on a change: a new box is already unticked, so
    // unticking it again would leave the field enabled.
    m_lpd->setEnabled(lpdOn);
    // Switched on, LPD takes its usual port unless another is given.
    m_lpd->setText(lpdOn ? QString::fromStdString(settings.m_strNetPrinterLpd)
                         : QString::fromUtf8(SettingsKeys::kNetPrinterLpdOn));
}

std::optional<QString> NetPrinterGroup::TakeValues(AppSettings& settings) {
    const QString raw = m_raw->text().trimmed();
    const QString lpd = m_lpd->text().trimmed();
    const bool lpdOn = m_lpdOn->isChecked();
    if (const std::optional<QString> problem = AddressProblem(raw, lpdOn, lpd)) {
        m_problem->setText(*problem);
        // The focus below follows the reason's first word: with LPD ticked, a text that does not
        // start with "Raw" leads to the LPD field, as for two equal addresses. Rewording
        // AddressProblem's texts can therefore move the focus.
        m_problem->show();
        (lpdOn && !problem->startsWith(tr("Raw")) ? m_lpd : m_raw)->setFocus();
        return problem;
    }
    m_problem->hide();
    settings.m_bListenOnly = m_listenOnly->isChecked();
    settings.m_strNetPrinterRaw = raw.toStdString();
    // Unticking drops the typed LPD address; the next SetValues offers the usual one again.
    settings.m_strNetPrinterLpd = lpdOn ? lpd.toStdString() : std::string();
    return std::nullopt;
}
