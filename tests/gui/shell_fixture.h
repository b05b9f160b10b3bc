#pragma once

#include <QTemporaryDir>

#include "core/zorvik_app.h"
#include "gui/zorvik_shell.h"
#include "support/test_support.h"

// The desktop program's objects for one test: its own settings store, a
// temporary folder for its files, the application object and the shell
// that makes the window. Tests add what they record.
struct ShellFixture {
    TestSupport::IsolatedSettings settings;
    QTemporaryDir files;
    CZorvikApp app;
    ZorvikShell shell{app};
};
