#pragma once

#include <string>

class CZorvikApp;

// Opens a dump file: its bytes, exactly as they are (a saved count
// included), replace the capture buffer and are decoded. A file of length 0
// changes nothing. Throws CMessageException with the standard message when
// the file cannot be read; the capture buffer is then left as it was.
void LoadDumpFile(CZorvikApp& app, const std::string& path);
