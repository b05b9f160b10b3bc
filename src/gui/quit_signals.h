#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the event loop instead of the
// process, so shutdown runs as after File > Exit: an open connection is
// switched off, the demo's simulator stopped, the window's place saved.
// Call once, after the QApplication exists.
void QuitOnTerminationSignals();
