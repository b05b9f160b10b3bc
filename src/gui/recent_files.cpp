/*
 * Keeps a short list of paths in memory and mirrors it to numbered settings keys. Load replaces
 * the list from the store, while Add and Remove change it and then save it whole. Load should come
 * first, or the first Add overwrites the stored list.
 */
#include "gui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

#include "base/profile.h"
#include "base/settings_keys.h"

namespace {

QString Group() {
    return QString::fromUtf8(SettingsKeys::kRecentFileSection);
}

QString Key(int index) {
    return QString::fromUtf8(SettingsKeys::kRecentFileKeyPrefix) + QString::number(index + 1);
}

} // namespace

void CRecentFileList::Load() {
    QSettings store = Profile::OpenSettingsStore();
    store.beginGroup(Group());
    m_paths.clear();
    for (int i = 0; i < kSize; ++i) {
        const QString path = store.value(Key(i)).toString();
        // Blank and repeated entries are skipped, so later paths move up.
        if (!path.isEmpty() && !m_paths.contains(path))
            m_paths << path;
    }
}

void CRecentFileList::Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_paths.removeAll(absolute);
    m_paths.prepend(absolute);
    while (m_paths.size() > kSize)
        m_paths.removeLast();
    Save();
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= m_paths.size())
        return;
    m_paths.removeAt(index);
    Save();
}

void CRecentFileList::Save() const {
    QSettings store = Profile::OpenSettingsStore();
    store.beginGroup(Group());
    for (int i = 0; i < kSize; ++i) {
        // Keys past the end are removed; otherwise a shortened list would regain old paths at the
        // next Load.
        if (i < m_paths.size())
            store.setValue(Key(i), m_paths[i]);
        else
            store.remove(Key(i));
    }
    store.sync();
}
