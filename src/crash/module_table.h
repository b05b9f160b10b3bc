#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "crash/fault_log.h"

// The modules loaded into the process (the program and its shared
// libraries) with the load base and build id of each, so that the fault
// log can say which file its addresses lie in and addr2line can map them to
// code. The table is gathered outside any fault (the loader's list cannot
// be walked safely inside a signal handler) and only read by the handler.

struct ModuleRecord {
    static constexpr std::size_t kMaxBuildId = 64;
    // The load bias: an address minus base is the address in the file.
    uintptr_t base = 0;
    // The module's loaded segments.
    MemoryRange extent;
    unsigned char buildId[kMaxBuildId] = {};
    std::size_t buildIdSize = 0;
    const char* path = "";
};

// Adds the modules loaded since the last call (the first call takes all of
// them). Start-up, each thread the program starts and the end of start-up
// (once the toolkit's plugins are in) call it. Any thread; never inside a
// signal handler.
void RecordLoadedModules();

// The modules recorded so far, in load order. Safe inside a signal
// handler: a record never changes once it is in.
std::span<const ModuleRecord> RecordedModules();

// After a blank line, one line for each module that holds one of the
// addresses, in the table's order:
// "*** module $ADDRESS:%08X build-id %s %s\n" with the load base, the build
// id in lower-case hexadecimal ("none" without one) and the file's path.
// Nothing when no module holds any. False when the file did not take it.
bool WriteModuleLines(int fd, std::span<const uintptr_t> addresses,
                      std::span<const ModuleRecord> modules);
