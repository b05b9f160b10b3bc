#include "app/zorvik_app.h"
#include "present/mono_picture.h"

// The application's store, rows and width through the plain renderers.

MonoPicture RenderScreenBits(const CZorvikApp& app) {
    return RenderScreenBits(app.m_Screen, app.m_nRows);
}

MonoPicture RenderPictureBits(const CZorvikApp& app) {
    return RenderPictureBits(app.m_Screen, app.m_nRows, app.m_nWidth);
}
