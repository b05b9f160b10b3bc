#pragma once

#include <string>
#include <tl/expected.hpp>

#include "capture/plot.h"

// Trace data: the numbers behind a plotted trace as a CSV file, for
// File > Export Trace Data… and zorvik-cli trace.

// The plot in a dump file (a raw print-out or a saved dump), opened as the
// document opens it; why not when the file cannot be read or holds a
// raster picture instead.
tl::expected<Plot, std::string> OpenPlotFile(const std::string& path);

// Writes csv as the file path, whole or not at all; says why not.
tl::expected<void, std::string> SaveTraceCsv(const std::string& path, const std::string& csv);
