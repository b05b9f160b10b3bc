#pragma once

#include <string>
#include <vector>

// A process that holds a serial port open or locked.
struct PortHolder {
    int pid = 0;
    std::string name; // its command name, as /proc/<pid>/comm gives it
};

// The processes that /proc shows holding the port `path`: those with a lock
// on it (/proc/locks, readable for every user's processes) and those with it
// open (/proc/<pid>/fd, readable for one's own). In process-number order;
// empty when /proc shows none.
std::vector<PortHolder> FindPortHolders(const std::string& path);
