#pragma once

#include <string>

// What the user can do when the serial port `name` cannot be opened with
// the system's error `error`, as one or two sentences, or empty when there
// is nothing to add:
// - permission denied: how to join the group that may use serial ports;
// - no such port: the serial ports that do exist, or that none is plugged in;
// - busy: the processes that hold it, when /proc shows them.
std::string OpenFailureAdvice(int error, const std::string& name);
