#pragma once

#include <initializer_list>

// The self-pipe for signals: each of the given signals writes its number as
// one byte into a pipe (all a signal handler may safely do), so that a
// poll() or an event loop sees the signal as readable input. Returns the
// pipe's read end (non-blocking), or -1 when no pipe can be made; the
// signals then keep their default action. A later call adds its signals to
// the same pipe and returns the same end.
int InstallSignalPipe(std::initializer_list<int> numbers);

// Takes one signal number from the read end; 0 when none is waiting.
int TakeSignal(int readEnd);
