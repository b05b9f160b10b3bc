#pragma once

#include <string>

class CZorvikApp;

struct ExportResult {
    bool ok = false;
    std::string path;  // the file written (the name after defaults)
    std::string error; // why nothing was written
};

// Writes the view's picture (RenderPicture) to name, in the format that the
// name's extension selects. An empty name becomes
// "Screen_YYYYMMDDhhmmss.jpg" in the current folder. The file is written
// under a temporary name and renamed, so a failure leaves no broken file.
ExportResult SaveViewImage(const CZorvikApp& app, const std::string& name);

// The automatic save of a finished dump: as SaveViewImage, but first makes
// the name's missing folder.
ExportResult SaveDumpImage(const CZorvikApp& app, const std::string& name);
