/*
 * Points the application at the pty's slave and fires its current timer by hand.
 */
#include "support/app_on_pty.h"

namespace TestSupport {

AppOnPty::AppOnPty() {
    app.SetHost(&host);
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
}

void AppOnPty::Tick(int n) {
    for (int i = 0; i < n; ++i)
        app.OnTimer(host.m_running);
}

} // namespace TestSupport
