// Watches the shell's menus (its popup windows: borderless, unmanaged):
// while one is shown, Escape is grabbed (KeyGrab) and a change of the
// active window (the session's, as the window model reads it) to a window
// that is not the shell's own, such as a click into another program, is
// reported.
#pragma once

#include <functional>
#include <memory>

namespace zem {

class KeyGrab;
class X11Session;

class MenuWatch {
public:
    // The session outlives the watch.
    MenuWatch(X11Session& x, KeyGrab& keys);
    ~MenuWatch();
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool MenuShown() const;
    std::function<void()> onOtherWindowActive;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
