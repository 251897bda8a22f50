// The start menu keys as passive grabs on the root window: the Super key
// pressed and released alone (Super_L or Super_R, with no other key in
// between), and Ctrl+Esc; and, while one of the shell's menus is shown,
// Escape. Each grab is made once for every combination of the lock
// modifiers (Caps Lock, Num Lock), so they work whatever their state.
//
// While Super is held the keyboard belongs to the shell (that is what the
// grab does), so a window manager's own Super+key bindings do not fire then;
// a key pressed with Super only keeps the menu from opening.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zem {

// Whether a key sequence is "the Super key alone". Auto-repeat sends a
// release and a press with the same time stamp while the key is held; that
// pair is not a release. A release is decided only after the events that
// came with it (Settle), so that its repeat press can still cancel it.
class SuperAlone {
public:
    void Press(bool super, std::uint32_t time);
    void Release(bool super, std::uint32_t time);
    // True once for a release that completes the Super key alone.
    bool Settle();

private:
    bool held_ = false;
    bool spoiled_ = false;
    bool pending_ = false;
    bool releasedOnce_ = false;
    std::uint32_t lastRelease_ = 0;
};

class KeyGrab {
public:
    // Uses Qt's X connection; does nothing on another platform.
    KeyGrab();
    ~KeyGrab();
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

    // Grabs Super and Ctrl+Esc; a key another program holds is named once on
    // stderr and left to it.
    void GrabStartMenuKeys();
    // Grabs or releases Escape.
    void SetEscapeGrab(bool on);

    std::function<void()> onStartMenuKey;
    std::function<void()> onEscape;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
