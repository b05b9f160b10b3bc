/*
 * Formats a capture's time and origin as text for saved files. Both time functions break the
 * moment down through LocalTime and append Offset, so the clock reading and its distance from UTC
 * come from the same std::tm. PictureTextEntries collects the known fields and passes the free
 * texts through Clean.
 */
#include "present/picture_info.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Fixed English names indexed by tm_wday and tm_mon, both counted from 0; strftime would follow
// the locale.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The offset from UTC as "+0100", or "+01:00" with the colon.
std::string Offset(const std::tm& local, bool colon) {
    // Offsets lie within a day; anything else is no offset.
    const long minutes = local.tm_gmtoff / 60;
    // The bound of 1439 minutes keeps hours and minutes at two digits each. For an offset of
    // -19800 seconds, minutes is -330 and the text "-0530".
    const int whole = static_cast<int>(std::min(minutes < 0 ? -minutes : minutes, 24L * 60 - 1));
    char text[32];
    std::snprintf(text, sizeof text, colon ? "%c%02d:%02d" : "%c%02d%02d", minutes < 0 ? '-' : '+',
                  whole / 60, whole % 60);
    return text;
}

std::string Clean(const std::string& text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the CR of a CR LF pair is dropped; a lone CR becomes a space. Bytes from 0x80 up
        // pass unchanged, so UTF-8 text survives.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        clean += (c < 0x20 && c != '\n') || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return clean;
}

} // namespace

std::string Rfc1123Time(std::chrono::system_clock::time_point when) {
    const std::tm local = LocalTime(when);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d ", kDays[local.tm_wday % 7],
                  local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text + Offset(local, false);
}

std::string IsoTime(std::chrono::system_clock::time_point when) {
    const std::tm local = LocalTime(when);
    char text[64];
    // PdfDate in pdf_info.cpp cuts this text at fixed positions, so the field widths must stay as
    // they are.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text + Offset(local, true);
}

std::vector<std::pair<std::string, std::string>> PictureTextEntries(const PictureInfo& info) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (info.captured)
        entries.emplace_back("Creation Time", Rfc1123Time(*info.captured));
    if (!info.source.empty())
        entries.emplace_back("Source", Clean(info.source));
    if (!info.description.empty())
        entries.emplace_back("Description", Clean(info.description));
    return entries;
}
