#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The lines sent from the Send command dialog in this run, oldest first,
// and a walk through them as the Up and Down keys make it. A walk begins
// at the text being typed, which it keeps to come back to.
class SendHistory {
public:
    // Remembers a sent line (not an empty one, nor the last one again) and
    // ends any walk.
    void Add(const QString& line);
    // Ends any walk: the next Older starts from the newest line.
    void Restart() { m_pos = m_lines.size(); }

    // Up: the next older line, or nullopt at the oldest. current is the
    // box's text, kept when the walk begins.
    std::optional<QString> Older(const QString& current);
    // Down: the next newer line, after the newest the text the walk began
    // at, or nullopt when no walk is under way.
    std::optional<QString> Newer();

    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
    qsizetype m_pos = 0; // the line shown; m_lines.size() when not walking
    QString m_draft;
};

// The history of the desktop program's Send command dialog, kept for the
// whole run across openings of the dialog.
SendHistory& TheSendHistory();
