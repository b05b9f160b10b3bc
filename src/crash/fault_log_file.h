#pragma once

#include <span>
#include <string>

#include "crash/fault_log.h"

// Where the fault log is written: "Win32Fault.log" in the current folder
// (the home folder when a launcher started the program), or, when that
// folder will not take it, in the user's state folder.

// The folder for the log when the current folder will not take it:
// $XDG_STATE_HOME/Zorvik, else ~/.local/state/Zorvik; empty when neither
// variable holds an absolute path. Taken at start-up, outside any fault.
std::string FaultLogFallbackFolder(const char* stateHome, const char* home);

// Inside the handler: writes the log in the current folder, else in
// fallbackFolder (made when missing; empty for none). The log is never
// written through a link: a symbolic or hard link of its name, or anything
// but a regular file, counts as a folder that will not take it, as does a
// file that does not take every byte (a full disk; the part written is
// removed). path gets the log's full path. False when no folder took it.
bool WriteFaultLogFile(const FaultRecord& fault, std::span<const MemoryRange> readable,
                       const char* fallbackFolder, TextBuffer& path);
