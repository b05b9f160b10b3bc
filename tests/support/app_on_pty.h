#pragma once

#include "core/zorvik_app.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace TestSupport {

// An application object on a real pseudo-terminal: its port setting is the
// pty's slave, a recording host answers for the window, and the settings
// store is a temporary one for the life of the rig.
struct AppOnPty {
    IsolatedSettings settings;
    PtyPair pty;
    RecordingHost host;
    CZorvikApp app;

    AppOnPty();
    // n ticks of the poll timer that is running.
    void Tick(int n = 1);
};

} // namespace TestSupport
