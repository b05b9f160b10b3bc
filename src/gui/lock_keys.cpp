#include "gui/lock_keys.h"

#include <QGuiApplication>

#ifdef ZORVIK_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
// Xlib after Qt: its macros (None, Bool, KeyPress, ...) clash with Qt names.
#include <X11/XKBlib.h>
#endif

#ifdef ZORVIK_HAVE_X11
namespace {

// The named keyboard indicator's state; false when the keymap has none.
bool IndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return false;
    int index = 0;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr))
        return false;
    return on != False;
}

} // namespace
#endif

std::optional<LockKeyState> ReadLockKeys() {
#ifdef ZORVIK_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    return LockKeyState{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                        IndicatorOn(display, "Scroll Lock")};
#else
    return std::nullopt;
#endif
}
