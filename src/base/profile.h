#pragma once

#include <QSettings>
#include <string>

// The per-user settings store (QSettings, organisation "Tovrane",
// application "Zorvik"; ~/.config/Tovrane/Zorvik.conf, XDG_CONFIG_HOME
// honoured). Writes are synced at once so they survive a crash.
namespace Profile {

// The settings store itself, for the callers that keep more than the four
// settings in it (the recent-file list, the window's place).
QSettings OpenSettingsStore();

std::string GetProfileString(const char* section, const char* key, const std::string& fallback);
int GetProfileInt(const char* section, const char* key, int fallback);
// A yes/no setting, stored as "true" or "false"; "0", "false" and an empty
// value read as false, any other as true.
bool GetProfileBool(const char* section, const char* key, bool fallback);
// Each write is synced at once. False when the store could not be written
// (a full disk, a read-only folder), with the reason in *why.
bool WriteProfileString(const char* section, const char* key, const std::string& value,
                        std::string* why = nullptr);
bool WriteProfileInt(const char* section, const char* key, int value, std::string* why = nullptr);
bool WriteProfileBool(const char* section, const char* key, bool value, std::string* why = nullptr);

} // namespace Profile
