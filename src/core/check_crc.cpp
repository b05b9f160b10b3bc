/*
 * Reads a state file into m_Capture and checks its bytes, returning the check or an error text;
 * bytes that fail stay in m_Capture.
 */
#include "base/exception.h"
#include "core/zorvik_app.h"
#include "state/state_file.h"

tl::expected<StateCheck, std::string> CZorvikApp::CheckCrc(const std::string& path) {
    try {
        m_Capture = ReadStateFile(path);
    } catch (const CException& error) {
        return tl::unexpected(error.ReportText());
    }
    const StateCheck check = CheckStateBytes(m_Capture);
    if (!check.problem.empty())
        return tl::unexpected(path + ": " + check.problem);
    return check;
}
