#pragma once

#include <cstdint>

#include "crash/fault_log.h"

// Installs the process's fault handler: a fatal signal or an uncaught
// exception writes "Win32Fault.log" (in the current folder, else in the
// user's state folder) and ends the process with the fatal-error message,
// which names the log's full path. Installed first at start-up, on the main
// thread, which it covers (below); a second call does nothing. It also
// takes the table of loaded modules and the state folder's path, since the
// handler itself may not ask the system for them.
void InstallFaultHandler();

// Covers the calling thread: gives it an alternate signal stack, so that
// an overflow of its own stack still writes the log, and tells the handler
// where its stack lies, for the stack walk and to tell an overflow from
// other faults. Every thread the program starts calls this first thing; a
// second call on the same thread does nothing. The alternate stack is freed
// when the thread ends. Not inside a signal handler.
void CoverThreadForFaults();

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
// just below the faulting thread's stack is a stack overflow.
uint32_t FaultCodeForSignal(int signal, int siCode, uintptr_t faultAddress,
                            const MemoryRange& stack);
