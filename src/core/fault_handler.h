#pragma once

#include <cstdint>

#include "core/fault_log.h"

// Installs the process's fault handler: a fatal signal or an uncaught
// exception writes "Win32Fault.log" in the current folder and ends the
// process with the fatal-error message. Installed first at start-up; a
// second call does nothing. The calling thread's stack is the one the
// stack walk may read (and the one whose overflow is recognised).
void InstallFaultHandler();

// The desktop program shows the fatal-error message in a box, drawn by a
// fresh process of the same program started with this option and the
// message (a crashed process cannot draw safely). Programs that do not
// handle the option (the command-line tool, tests) leave it off and only
// write the message to stderr.
inline constexpr const char* kFatalErrorBoxOption = "--fatal-error-box";
void EnableFatalErrorBox();

// Back to the system's handling of faults. The box process does this first:
// a box that cannot be shown must not write over the log it reports, nor
// start another box.
void RemoveFaultHandler();

// The log's code for a fatal signal: si_code tells the kinds of
// arithmetic, illegal-instruction and bus faults apart, and an access
// just below the recorded stack is a stack overflow.
uint32_t FaultCodeForSignal(int signal, int siCode, uintptr_t faultAddress,
                            const MemoryRange& stack);
