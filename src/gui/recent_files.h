#pragma once

#include <QStringList>

#include "base/settings_keys.h"

// The recent-file list: up to four documents, the latest first, kept in the
// settings store (group "Recent File List", keys File1..File4) and written
// at each change.
class CRecentFileList {
public:
    static constexpr int kSize = SettingsKeys::kRecentFileCount;

    void Load();
    // Puts path (made absolute) first, dropping an older entry for it and
    // the oldest beyond four.
    void Add(const QString& path);
    // Drops entry index (a file that could not be opened).
    void Remove(int index);
    const QStringList& Paths() const { return m_paths; }

private:
    void Save() const;

    QStringList m_paths;
};
