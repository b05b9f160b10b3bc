#include "core/zorvik_app.h"

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/app_host.h"

void CZorvikApp::ReadSettings() {
    using namespace SettingsKeys;
    m_strPort = Profile::GetProfileString(kSection, kPort, kDefaultPort);
    m_nGpibId = Profile::GetProfileInt(kSection, kId, kDefaultId);
    m_strDumpFile = Profile::GetProfileString(kSection, kDumpFile, kDefaultDumpFile);
    m_nLastDump = Profile::GetProfileInt(kSection, kLastDump, kDefaultLastDump);
    m_bClassicPicture = Profile::GetProfileBool(kSection, kClassicPicture, kDefaultClassicPicture);
    m_bPrintOneDotPerPixel =
        Profile::GetProfileBool(kSection, kPrintOneDotPerPixel, kDefaultPrintOneDotPerPixel);
    m_nRotation = NormalizedRotation(Profile::GetProfileInt(kSection, kRotation, kDefaultRotation));
    m_nPlotterAddress = Profile::GetProfileInt(kSection, kPlotterAddress, kDefaultPlotterAddress);
    m_PlotSettings = ReadPlotSettings();
}

void CZorvikApp::Rotate(int degrees) {
    m_nRotation = NormalizedRotation(m_nRotation + degrees);
    std::string why;
    if (!Profile::WriteProfileInt(SettingsKeys::kSection, SettingsKeys::kRotation, m_nRotation,
                                  &why) &&
        m_pHost)
        m_pHost->ReportWarning("The picture's turn was not stored for the next start: " + why);
    if (m_pHost && m_pHost->HasMainWindow())
        m_pHost->Repaint();
}

void CZorvikApp::ShutdownConnection() {
    if (m_bPlotter) {
        try {
            StopPlotter();
        } catch (const CSerialException&) {
            // The adapter is gone: it cannot be given back.
        }
        return;
    }
    if (!m_bConnected)
        return;
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    try {
        m_Port.Flush();
    } catch (const CSerialException&) {
        // The adapter is gone, or took no byte for the stall limit: what is
        // left will not go out, and shutdown goes on.
    }
    m_Port.Close();
    m_bConnected = false;
}
