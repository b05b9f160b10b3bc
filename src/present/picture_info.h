#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a saved picture says of itself, for whoever finds the file later:
// when the instrument printed it, from where, and what the instrument said
// it is. A picture opened from a file says nothing.
struct PictureInfo {
    // When the print began to arrive.
    std::optional<std::chrono::system_clock::time_point> captured;
    // The port and the address it came from: "GPIB address 20 on /dev/ttyUSB0".
    std::string source;
    // The instrument's answer to an identity query, when one was made.
    std::string description;

    bool IsEmpty() const { return !captured && source.empty() && description.empty(); }
};

// "Tue, 15 Dec 2026 14:03:09 +0100": local time in the form of RFC 1123,
// which PNG's "Creation Time" asks for, in English whatever the locale.
std::string Rfc1123Time(std::chrono::system_clock::time_point when);

// "2026-12-15T14:03:09+01:00": local time as ISO 8601, as XMP asks.
std::string IsoTime(std::chrono::system_clock::time_point when);

// The picture's text entries under the names PNG gives them: "Creation
// Time", "Source" and "Description", each only when it is known. Control
// characters other than line feeds become spaces, so no entry can end
// early or hide text.
std::vector<std::pair<std::string, std::string>> PictureTextEntries(const PictureInfo& info);
