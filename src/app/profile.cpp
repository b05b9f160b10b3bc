/*
 * Reads and writes single settings by section and key, joined with a slash into one path, so
 * "Settings" and "Port" give "Settings/Port". Each call opens the same store afresh and keeps
 * nothing afterwards. Reads return the caller's fallback when no usable value is stored.
 */
#include "app/profile.h"

#include <QSettings>

#include "app/settings_keys.h"

namespace {

QSettings OpenStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKeys::kOrganization,
                     SettingsKeys::kApplication);
}

QString KeyPath(const char* section, const char* key) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

} // namespace

namespace Profile {

std::string GetProfileString(const char* section, const char* key, const std::string& fallback) {
    const QVariant value = OpenStore().value(KeyPath(section, key));
    return value.isValid() ? value.toString().toStdString() : fallback;
}

int GetProfileInt(const char* section, const char* key, int fallback) {
    bool ok = false;
    const int value = OpenStore().value(KeyPath(section, key)).toInt(&ok);
    // Stored text such as "abc" leaves ok false, just as a missing key does.
    return ok ? value : fallback;
}

void WriteProfileString(const char* section, const char* key, const std::string& value) {
    QSettings store = OpenStore();
    store.setValue(KeyPath(section, key), QString::fromStdString(value));
    store.sync();
}

void WriteProfileInt(const char* section, const char* key, int value) {
    QSettings store = OpenStore();
    store.setValue(KeyPath(section, key), value);
    store.sync();
}

} // namespace Profile
