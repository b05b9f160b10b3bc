#pragma once

#include <QImage>
#include <string>
#include <tl/expected.hpp>

// The picture a file holds, for whatever compares or shows files side by
// side: a saved image as Qt's readers read it (colours kept), or a print-out
// (a raw print or a dump document) decoded as File Open decodes it and drawn
// as it is saved, with the stored picture and plot settings. The reason
// when it can be read as neither.
tl::expected<QImage, std::string> ReadPictureFile(const std::string& path);
