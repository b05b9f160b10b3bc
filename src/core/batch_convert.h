#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/app_settings.h"

// Many dump files converted to pictures at once, each on its own: a fresh
// raster per file, so nothing of one picture shows in the next.

// How the pictures are made and where they go.
struct ConvertOptions {
    std::string folder;         // where the pictures go; empty: each file's own folder
    std::string format = "png"; // an extension of the encoder table, without the dot
    // The settings each file is decoded and drawn with, the program's own
    // unless a run overrides them, so that converted pictures look as the
    // shown ones do. Only the picture settings count: classic, turn,
    // printing, aspect, monochrome and plots.
    AppSettings picture;
};

// One file's conversion: planned, then done.
struct ConvertItem {
    std::string input;
    std::string output;  // <folder>/<input's name without its extension>.<format>
    std::string error;   // why it failed (or was refused when planned); empty: fine
    std::string summary; // what was decoded, as zorvik-cli says it (DecodeLine)
    bool done = false;

    bool Failed() const { return !error.empty(); }
};

// The format's extension as the encoder table knows it (".png" for "png",
// "PNG" or ".png"), or empty when no encoder writes it.
std::string ConvertFormatExtension(const std::string& format);

// The output of every input, in the order given. A later input whose output
// an earlier one already takes, or whose output is one of the inputs, is
// refused with the reason: nothing is overwritten, and an input never is.
std::vector<ConvertItem> PlanConversion(const std::vector<std::string>& inputs,
                                        const ConvertOptions& options);

// Converts one planned file: opens it as File Open reads it (a raw print
// or a dump document), decodes it into a fresh picture and writes its
// picture through a temporary file that replaces the output only when
// complete. A file with no picture (in no language, empty, a print that
// draws nothing or cannot be read) fails, except in the classic picture,
// which writes every file. Fills summary and error; sets done. A picture
// that replaces a file is on disk when it returns; a new one once its
// folder is synced (RunConversion does so at the end).
void ConvertOne(ConvertItem& item, const ConvertOptions& options);

// Makes the pictures' folder when it is missing, then converts the planned
// files (refused ones stay as they are) on `workers`
// threads of our own, each covered by the fault handler. `finished` is
// called on the calling thread for every item, refused ones included, in
// the order of the plan, as soon as it and every item before it are done.
// Setting `cancel` stops starting new files; the files under way finish,
// and the items never started are reported with the error "cancelled".
// The pictures' folders are synced to disk before it returns.
void RunConversion(std::vector<ConvertItem>& plan, const ConvertOptions& options, int workers,
                   const std::function<void(const ConvertItem&)>& finished,
                   const std::atomic<bool>* cancel = nullptr);

inline constexpr const char* kCancelledText = "cancelled";
