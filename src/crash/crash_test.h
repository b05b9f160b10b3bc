#pragma once

#include <string_view>

// Deliberate crashes, so tests can see the fault handler end the real
// program: "segv" (write through a null pointer), "fpe" (integer division
// by zero), "abort", "throw" (an uncaught exception), "stack" (endless
// recursion), "thread-stack" (endless recursion on a second thread),
// "frame-guard" (a fault with the frame pointer in an unreadable page of
// the stack) and "frame-end" (a fault with the frame pointer at the low
// end of the stack as the system reports it, unmapped when the stack has
// no size limit). Returns false for an unknown kind; otherwise does not
// return.
bool RaiseCrash(std::string_view kind);

// The access violation of the About box's "CrashMe" button.
[[noreturn]] void RaiseAccessViolation();
