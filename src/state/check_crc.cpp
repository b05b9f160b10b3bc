#include "app/app_host.h"
#include "app/exception.h"
#include "app/zorvik_app.h"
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
    StateFileReader file(*path);
    m_Capture.clear();
    file.AppendTo(m_Capture);

    const StateCheck check = CheckStateBytes(m_Capture);
    if (!check.problem.empty())
        throw CMessageException(*path + ": " + check.problem);
    m_pHost->ShowMessage(CheckCrcMessage(check));
}
