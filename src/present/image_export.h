#pragma once

#include <string>
#include <tl/expected.hpp>

#include "base/file_io.h"
#include "capture/dot_picture.h"
#include "capture/plot.h"
#include "capture/screen_raster.h"
#include "present/picture_page.h"
#include "present/plot_export.h"

// Writes the raster's picture (RenderPictureBits: m_nWidth x m_nRows,
// turned as raster.rotation says, 1 x 1 when empty) to name, with the encoder that the
// name's extension selects (encoder_table.h); ".pdf" writes the printed
// page, laid out as page says. An empty name becomes
// "Screen_YYYYMMDDhhmmss.jpg" (local time) in the current folder. Gives
// the name of the file written. No extension, an extension that names no
// format, a missing folder or an encoder failure write nothing and give
// the reason, a clause such as "the folder \"/x\" does not exist" (for an
// extension: which extensions work). The file is written under a
// temporary name and renamed, so a failure leaves no broken file and an
// existing file stays as it was.
tl::expected<std::string, std::string>
SaveViewImage(const RasterView& raster, const std::string& name, const PageOptions& page = {});

// The automatic save of a finished dump: as SaveViewImage, but first makes
// the name's missing folder (only when the extension names a format).
tl::expected<std::string, std::string>
SaveDumpImage(const RasterView& raster, const std::string& name, const PageOptions& page = {});

// A print's picture as it is shown (LookedDots), written as SaveViewImage
// writes the raster's: a mono picture as the exact 1-bit file, a colour one
// in its colours (encoder_table.h), with its dpi where the format keeps
// one; an empty picture as 1 x 1 paper. `sync` says when the file is
// synced to disk (file_io.h).
tl::expected<std::string, std::string> SavePictureImage(const DotPicture& shown,
                                                        const std::string& name,
                                                        const PageOptions& page = {},
                                                        CommitSync sync = CommitSync::Always);

// The automatic save of a finished print's picture: as SavePictureImage,
// but first makes the name's missing folder (as SaveDumpImage does).
tl::expected<std::string, std::string>
SaveDumpPicture(const DotPicture& shown, const std::string& name, const PageOptions& page = {});

// A plot written as SaveViewImage writes a picture, with the same default
// name and failures (plot_export.h says how each
// format draws the plot).
tl::expected<std::string, std::string> SavePlotImage(const Plot& plot, const std::string& name,
                                                     const PlotImageOptions& options = {},
                                                     CommitSync sync = CommitSync::Always);

// The automatic save of a finished plot: as SavePlotImage, but first makes
// the name's missing folder (only when the extension names a format).
tl::expected<std::string, std::string> SaveDumpPlot(const Plot& plot, const std::string& name,
                                                    const PlotImageOptions& options = {});
