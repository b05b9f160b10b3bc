#pragma once

#include <optional>

// The state of the three lock keys, for the status bar's CAP, NUM and SCRL
// panes.
struct LockKeyState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// Reads the lock keys where the platform tells them (X11, through the
// keyboard extension); nullopt elsewhere (Wayland, offscreen), and the
// panes then stay empty.
std::optional<LockKeyState> ReadLockKeys();
