#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the event loop instead of the
// process, so shutdown runs as after File > Exit: an open connection is
// switched off, the demo's simulator stopped, the window's place saved.
// A signal also ends every modal dialog and message box that is open, as if
// cancelled: before the event loop runs (a start-up message box, such as
// the one for a document on the command line that cannot be read) that is
// the only loop there is, and start-up then returns.
// Call once, after the QApplication exists.
void QuitOnTerminationSignals();

// Whether one of those signals has come.
bool TerminationRequested();
