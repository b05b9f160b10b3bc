#pragma once

#include <optional>

// The desktop program's options that are not for users:
//   zorvik --crash-test KIND      installs the fault handler and crashes
//                                 (segv, fpe, abort, throw, stack,
//                                 thread-stack, frame-guard, frame-end)
//   zorvik --fatal-error-box TEXT shows the fatal-error message of a
//                                 crashed copy of the program in a box
// Also tells the fault handler that this program can show that box.
// Call it at the start of main(), before the QApplication exists; it
// returns the exit status when it handled an option, nullopt for a
// normal start.
std::optional<int> RunHiddenOption(int argc, char** argv);
