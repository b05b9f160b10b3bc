#include "capture/raster_decoder.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"

void CZorvikApp::DecodeCapture() {
    m_nDecoded = static_cast<int32_t>(m_Capture.size());
    if (!m_Capture.empty())
        DecodeRaster(m_Capture, RasterState{m_Screen, m_nRows, m_nWidth, m_bNewPage});
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}
