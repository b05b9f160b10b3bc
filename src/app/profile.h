#pragma once

#include <string>

// The per-user settings store (QSettings, organisation "Tovrane",
// application "Zorvik"; ~/.config/Tovrane/Zorvik.conf, XDG_CONFIG_HOME
// honoured). Writes are synced at once so they survive a crash.
namespace Profile {

std::string GetProfileString(const char* section, const char* key, const std::string& fallback);
int GetProfileInt(const char* section, const char* key, int fallback);
void WriteProfileString(const char* section, const char* key, const std::string& value);
void WriteProfileInt(const char* section, const char* key, int value);

} // namespace Profile
