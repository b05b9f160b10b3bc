#pragma once

#include <string_view>

// Deliberate crashes, so tests can see the fault handler end the real
// program: "segv" (write through a null pointer), "fpe" (integer division
// by zero), "abort", "throw" (an uncaught exception) and "stack" (endless
// recursion). Returns false for an unknown kind; otherwise does not return.
bool RaiseCrash(std::string_view kind);

// The access violation of the About box's "CrashMe" button.
[[noreturn]] void RaiseAccessViolation();
