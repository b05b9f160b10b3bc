#pragma once

#include <QToolButton>

// The status bar's lasting sign that something went wrong during a capture
// (a dump not saved, the dump counter not stored): a warning icon with the
// count of such events, the last reason in its tooltip. Hidden until the
// first warning; it stays until Clear() (the next successful save) or
// until the user clicks it.
class WarningPane : public QToolButton {
    Q_OBJECT
public:
    explicit WarningPane(QWidget* parent = nullptr);

    void Add(const QString& reason);
    void Clear();

    int Count() const { return m_count; }
    QString LastReason() const { return toolTip(); }

private:
    int m_count = 0;
};
