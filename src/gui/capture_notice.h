#pragma once

#include <QString>

// The desktop notification of a saved capture, "Saved Screendump0042.png",
// sent to the freedesktop notification service on the session bus. Sent
// without waiting for an answer: a desktop with no such service simply
// shows nothing. False when there is no session bus to send it on.
bool NotifyCaptureSaved(const QString& path);
