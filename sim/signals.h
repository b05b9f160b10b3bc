#pragma once

// SIGUSR1 (print now) and SIGTERM, SIGINT, SIGHUP (stop) arrive as one byte
// each, the signal's number, on a pipe the event loop waits on. Returns the
// pipe's read end, or -1 when it cannot be made.
int InstallSignalPipe();
