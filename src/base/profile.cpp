#include "base/profile.h"

#include <QSettings>

#include "base/settings_keys.h"

namespace {

QString KeyPath(const char* section, const char* key) {
    return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}

} // namespace

namespace Profile {

QSettings OpenSettingsStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKeys::kOrganization,
                     SettingsKeys::kApplication);
}

std::string GetProfileString(const char* section, const char* key, const std::string& fallback) {
    const QVariant value = OpenSettingsStore().value(KeyPath(section, key));
    return value.isValid() ? value.toString().toStdString() : fallback;
}

int GetProfileInt(const char* section, const char* key, int fallback) {
    bool ok = false;
    const int value = OpenSettingsStore().value(KeyPath(section, key)).toInt(&ok);
    return ok ? value : fallback;
}

void WriteProfileString(const char* section, const char* key, const std::string& value) {
    QSettings store = OpenSettingsStore();
    store.setValue(KeyPath(section, key), QString::fromStdString(value));
    store.sync();
}

void WriteProfileInt(const char* section, const char* key, int value) {
    QSettings store = OpenSettingsStore();
    store.setValue(KeyPath(section, key), value);
    store.sync();
}

} // namespace Profile
