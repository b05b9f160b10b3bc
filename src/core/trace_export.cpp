/*
 * Reads the plot out of a dump file through an application and document made just for that call,
 * and writes CSV text to a file through CommitFile; both report failure as text for the user.
 */
#include "core/trace_export.h"

#include <cstdint>
#include <span>

#include "base/exception.h"
#include "base/file_io.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"

tl::expected<Plot, std::string> OpenPlotFile(const std::string& path) {
    CZorvikApp app;
    CZorvikDoc doc(app);
    try {
        doc.OnOpenDocument(path);
    } catch (const CException& error) {
        return tl::unexpected(error.ReportText());
    }
    if (!app.CapturedPlot())
        return tl::unexpected(path + " holds a raster picture, not a plot: it has no traces");
    // Copied out, because app and the picture it owns end with this call.
    return *app.CapturedPlot();
}

tl::expected<void, std::string> SaveTraceCsv(const std::string& path, const std::string& csv) {
    const auto written =
        CommitFile(path, std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()));
    if (!written)
        return tl::unexpected("cannot write \"" + path + "\": " + written.error().text);
    return {};
}
