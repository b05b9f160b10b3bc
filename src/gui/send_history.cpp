/*
 * Moves m_pos through the sent lines, with the position just past the newest standing for the
 * unsent draft.
 */
#include "gui/send_history.h"

void SendHistory::Add(const QString& line) {
    if (!line.isEmpty() && (m_lines.isEmpty() || m_lines.constLast() != line))
        m_lines.append(line);
    Restart();
}

std::optional<QString> SendHistory::Older(const QString& current) {
    if (m_pos == 0)
        return std::nullopt;
    // Only a walk's first step saves the draft; later, current is normally a recalled line.
    if (m_pos == m_lines.size())
        m_draft = current;
    return m_lines.at(--m_pos);
}

std::optional<QString> SendHistory::Newer() {
    if (m_pos >= m_lines.size())
        return std::nullopt;
    ++m_pos;
    return m_pos == m_lines.size() ? m_draft : m_lines.at(m_pos);
}

SendHistory& TheSendHistory() {
    static SendHistory history;
    return history;
}
