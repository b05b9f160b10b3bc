/*
 * Keeps typed settings under "section/key" paths in the per-user store. Each read opens a store of
 * its own and gives the caller's fallback when the key is missing or a whole number cannot be
 * converted. Each write sets the value in a fresh store and hands that store to Synced, whose
 * result goes back to the caller.
 */
#include "base/profile.h"

#include <QSettings>

#include "base/settings_keys.h"

namespace {

QString KeyPath(const char* section, const char* key) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

// Writes the store's changes to disk; false with the reason when they did
// not get there.
bool Synced(QSettings& store, std::string* why) {
    store.sync();
    // The status keeps the first error this store object met, so one from loading the file fails
    // the write too.
    if (store.status() == QSettings::NoError)
        return true;
    if (why)
        *why = (store.status() == QSettings::FormatError ? "the settings file is not readable: "
                                                         : "cannot write the settings file ") +
               store.fileName().toStdString();
    return false;
}

} // namespace

namespace Profile {

QSettings OpenSettingsStore() {
    // QSettings can be neither copied nor moved, so this must stay an unnamed value, built
    // directly in the caller's variable.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKeys::kOrganization,
                     SettingsKeys::kApplication);
}

std::string GetProfileString(const char* section, const char* key, const std::string& fallback) {
    const QVariant value = OpenSettingsStore().value(KeyPath(section, key));
    // A stored empty text is valid and is returned as it is.
    return value.isValid() ? value.toString().toStdString() : fallback;
}

int GetProfileInt(const char* section, const char* key, int fallback) {
    bool ok = false;
    const int value = OpenSettingsStore().value(KeyPath(section, key)).toInt(&ok);
    return ok ? value : fallback;
}

bool GetProfileBool(const char* section, const char* key, bool fallback) {
    const QVariant value = OpenSettingsStore().value(KeyPath(section, key));
    // Without the check a missing key would read as false even where the fallback is true.
    return value.isValid() ? value.toBool() : fallback;
}

bool WriteProfileString(const char* section, const char* key, const std::string& value,
                        std::string* why) {
    QSettings store = OpenSettingsStore();
    store.setValue(KeyPath(section, key), QString::fromStdString(value));
    return Synced(store, why);
}

bool WriteProfileInt(const char* section, const char* key, int value, std::string* why) {
    QSettings store = OpenSettingsStore();
    store.setValue(KeyPath(section, key), value);
    return Synced(store, why);
}

bool WriteProfileBool(const char* section, const char* key, bool value, std::string* why) {
    QSettings store = OpenSettingsStore();
    store.setValue(KeyPath(section, key), value);
    return Synced(store, why);
}

} // namespace Profile
