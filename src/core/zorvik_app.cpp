/*
 * Changes settings in memory first and stores them afterwards, so a change holds for this run even
 * when the store fails. ApplySettings and StoreLastDump return that error, while Rotate and
 * SetMonochromePrints pass it to the host as a warning. Changes that affect the picture also
 * repaint the view, if a main window exists.
 */
#include "core/zorvik_app.h"

#include "core/app_host.h"

std::vector<std::string> CZorvikApp::ReadSettings() {
    return m_settings.Read();
}

tl::expected<void, std::string> CZorvikApp::ApplySettings(const AppSettings& edited) {
    // The view draws the other picture from the same raster at once, and a
    // plot in the view in its new colours.
    const bool redraw = edited.m_bClassicPicture != m_settings.m_bClassicPicture ||
                        edited.m_bMonochromePrints != m_settings.m_bMonochromePrints ||
                        edited.m_bPrintedAspect != m_settings.m_bPrintedAspect ||
                        (CapturedPlot() && edited.m_PlotSettings != m_settings.m_PlotSettings);
    // The comparison for redraw must come before this assignment; afterwards the two sets of
    // settings no longer differ.
    m_settings = edited;
    if (redraw && m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
    return m_settings.Write();
}

tl::expected<void, std::string> CZorvikApp::StoreLastDump(int number) {
    m_settings.m_nLastDump = number;
    return m_settings.WriteLastDump();
}

void CZorvikApp::Rotate(int degrees) {
    // The plain sum can leave one full turn: 270 plus 90 is 360, and 0 minus 90 is -90.
    m_settings.m_nRotation = NormalizedRotation(m_settings.m_nRotation + degrees);
    if (const auto stored = m_settings.WriteRotation(); !stored && m_pHost)
        m_pHost->ReportWarning("The picture's turn was not stored for the next start: " +
                               stored.error());
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

void CZorvikApp::SetMonochromePrints(bool on) {
    m_settings.m_bMonochromePrints = on;
    if (const auto stored = m_settings.WriteMonochromePrints(); !stored && m_pHost)
        m_pHost->ReportWarning("\"Monochrome prints\" was not stored for the next start: " +
                               stored.error());
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}
