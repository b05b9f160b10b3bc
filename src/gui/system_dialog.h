#pragma once

// Marks a message box or a system dialog (file, print, page set-up) as open
// for the life of the object. Poll ticks that fall meanwhile are dropped,
// as the old platform's own dialog loops did not pass them on; the
// program's own dialogs (Settings, Send command, About) do not count.
// User-interface thread only.
class SystemDialogScope {
public:
    SystemDialogScope() { ++Count(); }
    ~SystemDialogScope() { --Count(); }
    SystemDialogScope(const SystemDialogScope&) = delete;
    SystemDialogScope& operator=(const SystemDialogScope&) = delete;

    static bool AnyOpen() { return Count() > 0; }

private:
    static int& Count() {
        static int open = 0;
        return open;
    }
};
