/*
 * Keeps the count in a member but the last reason in the tooltip alone, so Add and Clear must
 * change count, text, tooltip and visibility together.
 */
#include "gui/warning_pane.h"

#include <QStyle>

WarningPane::WarningPane(QWidget* parent) : QToolButton(parent) {
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    hide();
    connect(this, &QToolButton::clicked, this, &WarningPane::Clear);
}

void WarningPane::Add(const QString& reason) {
    ++m_count;
    setText(QString::number(m_count));
    setToolTip(reason);
    show();
}

void WarningPane::Clear() {
    m_count = 0;
    setText({});
    setToolTip({});
    hide();
}
