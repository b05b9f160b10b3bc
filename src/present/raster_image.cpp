/*
 * Renders a raster to bits, then swaps in the background colour before the QImage is made.
 */
#include "present/raster_image.h"

#include "present/mono_picture.h"
#include "present/mono_qimage.h"

namespace {

QImage WithBackground(MonoPicture picture, QColor background) {
    // The mask drops the alpha byte: opaque white 0xFFFFFFFF becomes 0xFFFFFF.
    picture.colours[0] = background.rgb() & 0xFFFFFFu;
    return ToQImage(picture);
}

} // namespace

QImage RenderScreen(const RasterView& raster, QColor background) {
    return WithBackground(RenderScreenBits(raster), background);
}

QImage RenderPicture(const RasterView& raster, QColor background) {
    return WithBackground(RenderPictureBits(raster), background);
}
