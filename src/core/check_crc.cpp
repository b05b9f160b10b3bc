#include "base/exception.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "state/state_file.h"

// Check CRC: loads a state file into the capture buffer and shows its length,
// its stored checksum and the checksum computed over its body. The verdict
// is the user's; a mismatch is no error. Nothing is decoded or repainted.
void CZorvikApp::OnCheckCrc() {
    if (!m_pHost)
        return;
    const auto path = m_pHost->AskOpenFileName({"Filename to check (*.dat)", {"*.dat"}});
    if (!path)
        return;
    // A file that cannot be opened or read leaves the capture buffer as it was.
    m_Capture = ReadStateFile(*path);

    const StateCheck check = CheckStateBytes(m_Capture);
    if (!check.problem.empty())
        throw CMessageException(*path + ": " + check.problem);
    m_pHost->ShowMessage(CheckCrcMessage(check));
}
