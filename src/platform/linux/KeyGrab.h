// The start menu keys: the Super key pressed and released alone (Super_L or
// Super_R, with no other key or button pressed in between), and Ctrl+Esc;
// and, while one of the shell's menus is shown, Escape.
//
// The Super key is never grabbed: the shell follows the keyboard through
// XInput 2 raw key events on the root, which come whoever has the focus or a
// grab, so the key still reaches the focused program and a window manager's
// own Super+key bindings fire as they would without the shell (and keep the
// menu from opening). Ctrl+Esc and Escape are passive grabs on the root,
// made once for every combination of the lock modifiers; which modifiers
// are Num Lock and Scroll Lock is read from the server's modifier map, and
// the keys and grabs are read and made again when the keyboard map changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

class X11Session;

// The modifier masks of Num Lock and Scroll Lock in a modifier map
// (keycodesPerModifier keycodes for each of the eight modifiers, 0 for
// none), given the keycodes that carry each keysym; 0 when it is on none.
struct LockMasks {
    std::uint16_t numLock = 0, scrollLock = 0;
};
LockMasks FindLockMasks(const std::vector<std::uint8_t>& modifierMap, int keycodesPerModifier,
                        const std::vector<std::uint8_t>& numLockKeys,
                        const std::vector<std::uint8_t>& scrollLockKeys);
// Every combination of Caps Lock and the given lock masks, each once, the
// plain state first.
std::vector<std::uint16_t> LockCombinations(const LockMasks& locks);

class KeyGrab {
public:
    // Follows the keys through the session; does nothing without X.
    explicit KeyGrab(X11Session& x);
    // Asks the server for what the grab needs to know of it, without
    // waiting: call early, so that the answer is in when the grab is made.
    static void AskAhead(X11Session& x);
    ~KeyGrab();
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

    // Follows Super and grabs Ctrl+Esc; a key another program holds, or a
    // server without raw key events, is named once on stderr.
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
