/*
 * Recognises the start menu keys and Escape from key events that passive grabs deliver to the root
 * window. State reads the matching keycodes once at construction, and the grabs, the ungrabs and
 * the event filter all work from those lists. The filter passes Super and other keys to
 * SuperAlone, a small state machine without X calls, and a short timer after a Super release asks
 * it for the verdict. Escape and Ctrl+Esc skip that wait and run their callbacks on the press.
 */
#include "platform/linux/KeyGrab.h"

#include "platform/linux/XcbUtil.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zem {

// ------------------------------------------------------------------ Super alone

void SuperAlone::Press(bool super, std::uint32_t time) {
    // Another key counts against Super only while Super is down; pressed before or after, it
    // changes nothing.
    if (!super) {
        if (held_) spoiled_ = true;
        return;
    }
    // A release at 500 followed by a press at 500 is a repeat, so the pending verdict is
    // withdrawn. spoiled_ is left alone: a key pressed earlier in the same hold still counts.
    // releasedOnce_ keeps the initial 0 in lastRelease_ from matching a real time stamp.
    if (releasedOnce_ && time == lastRelease_) {
        // Auto-repeat: the key never went up.
        pending_ = false;
        held_ = true;
        return;
    }
    held_ = true;
    spoiled_ = false;
    pending_ = false;
}

void SuperAlone::Release(bool super, std::uint32_t time) {
    if (!super) return;
    releasedOnce_ = true;
    lastRelease_ = time;
    // A release whose press was not seen has its time noted but does not arm the menu.
    if (!held_) return;
    held_ = false;
    pending_ = !spoiled_;
}

// Clears the verdict as it reads it. Press at 100 and release at 180 make the next call true and
// the one after false; a repeat press at 180 in between sets held_ again and gives false.
bool SuperAlone::Settle() {
    const bool fire = pending_ && !held_;
    pending_ = false;
    return fire;
}

// ------------------------------------------------------------------ grabs

namespace {

// Keysyms, which name a key's meaning. Grabs and events use keycodes, so ReadKeycodes translates
// through the server's keyboard map.
constexpr uint32_t kSuperL = 0xffeb, kSuperR = 0xffec, kEscape = 0xff1b;
// Caps Lock and, on nearly every keyboard map, Num Lock.
constexpr uint16_t kLockCombos[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// How long a Super release waits for an auto-repeat press to cancel it.
constexpr int kSettleMs = 25;

}  // namespace

struct KeyGrab::State : QAbstractNativeEventFilter {
    KeyGrab* self = nullptr;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> super, escape;
    bool startGrabbed = false, escapeGrabbed = false;
    SuperAlone alone;
    bool settleQueued = false;

    void ReadKeycodes() {
        const xcb_setup_t* setup = xcb_get_setup(conn);
        const xcb_keycode_t first = setup->min_keycode;
        // Both ends are included: keycodes 8 to 255 give 248, which fits the one-byte count of the
        // request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* r = xcb_get_keyboard_mapping_reply(
            conn, xcb_get_keyboard_mapping(conn, first, uint8_t(count)), nullptr);
        // Without a map both keycode lists stay empty, and the loops that make grabs then have
        // nothing to do.
        if (!r) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        const int per = r->keysyms_per_keycode;
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < per; ++i) {
                // The table holds one row of per keysyms for each keycode: with 7 per key, row 2
                // starts at index 14. Leaving the row at the first match keeps a keycode from
                // being listed twice.
                const xcb_keysym_t s = syms[k * per + i];
                const xcb_keycode_t code = xcb_keycode_t(first + k);
                if (s == kSuperL || s == kSuperR) {
                    super.push_back(code);
                    break;
                }
                if (s == kEscape) {
                    escape.push_back(code);
                    break;
                }
            }
        }
        std::free(r);
    }

    // Grabs a key with every lock combination; false when another client
    // holds it already (that grab is left alone). Not owner events: the keys
    // come to the root also while one of the shell's own windows has the
    // focus.
    bool Grab(xcb_keycode_t key, uint16_t modifiers) {
        bool ok = true;
        // All requests go out before any result is awaited, so the four grabs do not each cost a
        // separate wait. One refused combination makes the result false, while those that
        // succeeded stay in place.
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t lock : kLockCombos)
            cookies.push_back(xcb_grab_key_checked(conn, 0, root, modifiers | lock, key,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        for (const xcb_void_cookie_t& c : cookies) {
            if (xcb_generic_error_t* e = xcb_request_check(conn, c)) {
                ok = false;
                std::free(e);
            }
        }
        return ok;
    }

    void Ungrab(xcb_keycode_t key, uint16_t modifiers) {
        // Must cover the same lock combinations as Grab, or some of the grabs would stay behind.
        for (uint16_t lock : kLockCombos) xcb_ungrab_key(conn, key, root, modifiers | lock);
    }

    bool IsSuper(xcb_keycode_t k) const {
        for (xcb_keycode_t s : super)
            if (s == k) return true;
        return false;
    }
    bool IsEscape(xcb_keycode_t k) const {
        for (xcb_keycode_t s : escape)
            if (s == k) return true;
        return false;
    }

    void QueueSettle() {
        // One timer runs at a time; a release that comes during the wait is judged by the timer
        // already started.
        if (settleQueued) return;
        settleQueued = true;
        QTimer::singleShot(kSettleMs, qApp, [this] {
            settleQueued = false;
            if (alone.Settle() && self->onStartMenuKey) self->onStartMenuKey();
        });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = ev->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(ev);
        // Only what our grabs on the root deliver; keys of the shell's own
        // windows go to Qt as usual.
        if (e->event != root) return false;
        const bool super = IsSuper(e->detail);
        if (type == XCB_KEY_PRESS) {
            // Called for other keys too: while Super is held its grab sends the whole keyboard
            // here, and that is how a second key spoils the menu.
            alone.Press(super, e->time);
            if (!super && IsEscape(e->detail)) {
                // Escape can arrive through either of two grabs, so the Control state picks the
                // callback, and the flags make sure the matching grab was asked for.
                const bool ctrl = e->state & XCB_MOD_MASK_CONTROL;
                if (ctrl && startGrabbed) {
                    if (self->onStartMenuKey) self->onStartMenuKey();
                } else if (!ctrl && escapeGrabbed) {
                    if (self->onEscape) self->onEscape();
                }
            }
        } else {
            alone.Release(super, e->time);
            if (super) QueueSettle();
        }
        return true;
    }
};

KeyGrab::KeyGrab() : s_(std::make_unique<State>()) {
    s_->self = this;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    s_->conn = x11->connection();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(s_->conn));
    if (!it.rem) {
        // A null connection marks the object as inactive; the public methods and the destructor
        // check it first.
        s_->conn = nullptr;
        return;
    }
    s_->root = it.data->root;
    s_->ReadKeycodes();
    QCoreApplication::instance()->installNativeEventFilter(s_.get());
}

// Undoes the grabs with the same key and modifier pairs that GrabStartMenuKeys used.
// SetEscapeGrab(false) returns at once if Escape is not grabbed.
KeyGrab::~KeyGrab() {
    if (!s_->conn) return;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(s_.get());
    SetEscapeGrab(false);
    if (s_->startGrabbed) {
        for (xcb_keycode_t k : s_->super) s_->Ungrab(k, 0);
        for (xcb_keycode_t k : s_->escape) s_->Ungrab(k, XCB_MOD_MASK_CONTROL);
        xcb_flush(s_->conn);
    }
}

void KeyGrab::GrabStartMenuKeys() {
    if (!s_->conn || s_->startGrabbed) return;
    // Set even if a grab below is refused, so a repeated call neither tries again nor repeats the
    // messages.
    s_->startGrabbed = true;
    for (xcb_keycode_t k : s_->super)
        if (!s_->Grab(k, 0))
            std::fprintf(stderr, "zembrel: the Super key (keycode %d) is held by another program\n", k);
    for (xcb_keycode_t k : s_->escape)
        if (!s_->Grab(k, XCB_MOD_MASK_CONTROL))
            std::fprintf(stderr, "zembrel: Ctrl+Esc is held by another program\n");
    xcb_flush(s_->conn);
}

// Calls that do not change the state return early. The grab uses no modifier besides the locks, so
// it comes and goes without touching the Ctrl+Esc grab.
void KeyGrab::SetEscapeGrab(bool on) {
    if (!s_->conn || on == s_->escapeGrabbed) return;
    s_->escapeGrabbed = on;
    for (xcb_keycode_t k : s_->escape) {
        if (on)
            s_->Grab(k, 0);  // quietly: a program that holds Escape keeps it
        else
            s_->Ungrab(k, 0);
    }
    xcb_flush(s_->conn);
}

}  // namespace zem
