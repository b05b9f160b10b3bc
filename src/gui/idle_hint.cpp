/*
 * Shows a hint with likely causes when the link has been silent for too long. Follow is meant to
 * be called again and again with the current time: it compares the application's start of silence
 * with the delay and with the silences already shown or dismissed. That start time serves as the
 * identity of a silence, so a hint is filled in once for each showing, and closing it holds until
 * a silence with another start. The text is built separately from the link mode and the settings.
 */
#include "gui/idle_hint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "core/zorvik_app.h"

namespace {

QString Item(const QString& text) {
    // Escaping comes after the settings and ports are filled in, so a "<" or "&" in them shows as
    // plain text in the rich-text label.
    return QStringLiteral("<li>") + text.toHtmlEscaped() + QStringLiteral("</li>");
}

// The ports the network printer listens on, for the instrument's printer
// address: "raw TCP port 9100 and LPD port 515".
QString ListenedPorts(const CZorvikApp& app) {
    QStringList ports;
    for (const NetPrinterJobs::Port& port : app.NetPrinterPorts()) {
        const QString address = QString::fromStdString(port.address);
        // Takes what follows the last colon, so the colons inside an IPv6 address do no harm:
        // "[::]:9100" gives "9100". Without a colon the index is -1, the cut starts at 0 and the
        // whole text is kept.
        const QString number = address.mid(address.lastIndexOf(QLatin1Char(':')) + 1);
        ports << (port.protocol == PrintProtocol::Raw ? QStringLiteral("raw TCP port ")
                                                      : QStringLiteral("LPD port ")) +
                     number;
    }
    return ports.join(QStringLiteral(" and "));
}

} // namespace

// Gives the hint as HTML, with causes suited to the link mode and, for GPIB capture, to the
// talk-only setting. Modes that wait for no instrument give an empty string.
QString IdleHintText(const CZorvikApp& app, long long seconds) {
    const AppSettings& settings = app.Settings();
    QStringList causes;
    switch (app.Mode()) {
    case LinkMode::Capture:
        causes << Item(QStringLiteral("The instrument's print port may be set to something "
                                      "other than GPIB (serial, parallel, USB or LAN)."));
        if (settings.m_bListenOnly) {
            causes << Item(QStringLiteral(
                "\"Instrument prints in talk-only mode\" is on in Settings: the instrument "
                "must be set to talk only, with no controller on the bus. An instrument "
                "that waits for a controller needs it off."));
        } else {
            causes << Item(QStringLiteral("The GPIB address in Settings (%1) may not be the "
                                          "instrument's; \"Set on adapter\" gives it to the "
                                          "adapter.")
                               .arg(settings.m_nGpibId));
            causes << Item(QStringLiteral(
                "An instrument that prints in talk-only mode, with no controller on the bus, "
                "needs \"Instrument prints in talk-only mode\" in Settings."));
        }
        break;
    case LinkMode::Plotter:
        causes << Item(QStringLiteral("The instrument's plot port may be set to something "
                                      "other than GPIB."));
        causes << Item(QStringLiteral("The instrument's plotter address may not be %1, the "
                                      "Plotter address in Settings.")
                           .arg(settings.m_nPlotterAddress));
        causes << Item(QStringLiteral(
            "An instrument that prints in talk-only mode rather than plotting as the "
            "controller needs Comm with \"Instrument prints in talk-only mode\" in Settings."));
        break;
    case LinkMode::NetPrinter:
        causes << Item(QStringLiteral("The instrument's printer address may not be this "
                                      "computer's address with %1.")
                           .arg(ListenedPorts(app)));
        causes << Item(QStringLiteral("The instrument may print to another port (GPIB, "
                                      "USB or a file) rather than to its network printer."));
        causes << Item(QStringLiteral("A firewall on this computer may keep the instrument's "
                                      "connection out."));
        break;
    case LinkMode::Off:
    case LinkMode::SavingState:
        return {};
    }
    // The causes go in last, so a percent sign followed by a digit inside them is not taken for a
    // place marker.
    return QStringLiteral("<b>Nothing has arrived for %1 s.</b> Likely causes:<ul "
                          "style=\"margin: 0\">%2</ul>")
        .arg(seconds)
        .arg(causes.join(QString()));
}

IdleHint::IdleHint(QWidget* parent)
    : QFrame(parent), m_text(new QLabel(this)), m_close(new QToolButton(this)) {
    setObjectName(QStringLiteral("idleHint"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    // Without this the background role set next would not be painted, and the picture or window
    // behind could show through the text.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    m_text->setObjectName(QStringLiteral("idleHintText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_close->setObjectName(QStringLiteral("idleHintClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_close->setToolTip(tr("Close this hint"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, &IdleHint::Dismiss);
    hide();
}

// Brings the hint in line with the silence at the given time: hides it when none is due, fills and
// shows it when one becomes due, and leaves it alone while the same one lasts.
void IdleHint::Follow(const CZorvikApp& app, Clock::time_point now) {
    const std::optional<Clock::time_point> silent = app.SilentSince();
    // An empty m_dismissedFor differs from any set start time, so a first silence is not held
    // back. With a start at 100 s and a delay of 30 s, the hint is due from 130 s on, unless the
    // silence that began at 100 s was dismissed.
    const bool due = silent && now - *silent >= m_delay && m_dismissedFor != silent;
    if (!due) {
        m_shownFor.reset();
        hide();
        return;
    }
    // Already on show for this silence: the text stays as first written, so its seconds do not
    // count up.
    if (m_shownFor == silent)
        return;
    m_shownFor = silent;
    const auto silentFor = std::chrono::duration_cast<std::chrono::seconds>(now - *silent);
    // The cast drops fractions, so a silence of 0.4 s would read as 0 s; the lower limit makes it
    // 1.
    m_text->setText(IdleHintText(app, std::max<long long>(1, silentFor.count())));
    show();
}

void IdleHint::Dismiss() {
    // The start must be copied before the reset below. Follow then finds this silence dismissed at
    // its next call and keeps the hint hidden.
    m_dismissedFor = m_shownFor;
    m_shownFor.reset();
    hide();
}

QString IdleHint::Text() const {
    // Asks whether the hint itself is hidden, not whether it can be seen: in a window not yet
    // shown, a hint that is due still gives its text.
    return isHidden() ? QString() : m_text->text();
}
