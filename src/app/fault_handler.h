#pragma once

// Installs the process's fault handler: a fatal signal or an uncaught
// exception writes "Win32Fault.log" in the current folder and ends the
// process with the fatal-error message. Installed first at start-up.
void InstallFaultHandler();
