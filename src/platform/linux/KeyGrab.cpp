#include "platform/linux/KeyGrab.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <QObject>
#include <QTimer>

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zem {

// ------------------------------------------------------------------ Super alone

void SuperAlone::Press(bool super, std::uint32_t time) {
    if (!super) {
        if (held_) spoiled_ = true;
        return;
    }
    // Held already: the key repeats (raw events send no release between).
    if (held_) return;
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

// ------------------------------------------------------------------ lock modifiers

LockMasks FindLockMasks(const std::vector<std::uint8_t>& modifierMap, int keycodesPerModifier,
                        const std::vector<std::uint8_t>& numLockKeys,
                        const std::vector<std::uint8_t>& scrollLockKeys) {
    LockMasks out;
    if (keycodesPerModifier <= 0) return out;
    auto has = [](const std::vector<std::uint8_t>& keys, std::uint8_t k) {
        return k != 0 && std::find(keys.begin(), keys.end(), k) != keys.end();
    };
    for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const std::size_t at = std::size_t(mod * keycodesPerModifier + i);
            if (at >= modifierMap.size()) break;
            const std::uint8_t k = modifierMap[at];
            // Shift, Lock and Control are what they are, whatever they carry.
            if (mod < 3) continue;
            if (has(numLockKeys, k) && !out.numLock) out.numLock = std::uint16_t(1u << mod);
            if (has(scrollLockKeys, k) && !out.scrollLock) out.scrollLock = std::uint16_t(1u << mod);
        }
    }
    return out;
}

std::vector<std::uint16_t> LockCombinations(const LockMasks& locks) {
    const std::uint16_t bits[] = {XCB_MOD_MASK_LOCK, locks.numLock, locks.scrollLock};
    std::vector<std::uint16_t> out{0};
    for (std::uint16_t b : bits) {
        if (!b) continue;
        const std::size_t n = out.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint16_t c = std::uint16_t(out[i] | b);
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        }
    }
    return out;
}

// ------------------------------------------------------------------ keys

namespace {

constexpr uint32_t kSuperL = 0xffeb, kSuperR = 0xffec, kEscape = 0xff1b;
constexpr uint32_t kNumLock = 0xff7f, kScrollLock = 0xff14;
// How long a Super release waits for an auto-repeat press to cancel it.
constexpr int kSettleMs = 25;
// The keyboard extension's events that say its map changed.
constexpr uint8_t kXkbNewKeyboardNotify = 0, kXkbMapNotify = 1;

bool Has(const std::vector<xcb_keycode_t>& keys, xcb_keycode_t k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

}  // namespace

struct KeyGrab::State {
    explicit State(X11Session& session) : x(session) {}
    X11Session& x;
    KeyGrab* self = nullptr;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> super, escape;
    std::vector<std::uint16_t> locks{0};
    bool startGrabbed = false, escapeGrabbed = false;
    bool rawKeys = false;     // raw key events are selected on the root
    uint8_t xiOpcode = 0;     // the XInput extension's major opcode
    uint8_t xkbFirstEvent = 0;  // 0: no keyboard extension
    SuperAlone alone;
    bool settleQueued = false, rereadQueued = false;
    QObject context;  // owns the queued calls
    X11Session::Subscription events;

    // The keycodes of Super, Escape, Num Lock and Scroll Lock, and the lock
    // combinations of the modifier map, as the server has them now.
    void ReadKeyboard() {
        super.clear();
        escape.clear();
        std::vector<xcb_keycode_t> numLock, scrollLock;
        const xcb_setup_t* setup = xcb_get_setup(conn);
        const xcb_keycode_t first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const auto mapCookie = xcb_get_keyboard_mapping(conn, first, uint8_t(count));
        const auto modCookie = xcb_get_modifier_mapping(conn);
        if (const auto r = xcbutil::MakeReply(xcb_get_keyboard_mapping_reply(conn, mapCookie, nullptr))) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
            const int per = r->keysyms_per_keycode;
            for (int k = 0; k < count; ++k) {
                const xcb_keycode_t code = xcb_keycode_t(first + k);
                for (int i = 0; i < per; ++i) {
                    const xcb_keysym_t s = syms[k * per + i];
                    std::vector<xcb_keycode_t>* into = s == kSuperL || s == kSuperR ? &super
                                                       : s == kEscape                ? &escape
                                                       : s == kNumLock               ? &numLock
                                                       : s == kScrollLock            ? &scrollLock
                                                                                     : nullptr;
                    if (into) {
                        into->push_back(code);
                        break;
                    }
                }
            }
        }
        LockMasks masks;
        if (const auto m = xcbutil::MakeReply(xcb_get_modifier_mapping_reply(conn, modCookie, nullptr))) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(m.get());
            const std::vector<std::uint8_t> map(codes, codes + xcb_get_modifier_mapping_keycodes_length(m.get()));
            masks = FindLockMasks(map, m->keycodes_per_modifier, numLock, scrollLock);
        }
        locks = LockCombinations(masks);
    }

    // Grabs a key with every lock combination; false when another client
    // holds it already (that grab is left alone). Not owner events: the keys
    // come to the root also while one of the shell's own windows has the
    // focus.
    bool Grab(xcb_keycode_t key, uint16_t modifiers) { return Granted(AskGrab(key, modifiers)); }
    // The grab's requests, sent; Granted() reads their answers.
    std::vector<xcb_void_cookie_t> AskGrab(xcb_keycode_t key, uint16_t modifiers) {
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t lock : locks)
            cookies.push_back(xcb_grab_key_checked(conn, 0, root, modifiers | lock, key,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        return cookies;
    }
    bool Granted(const std::vector<xcb_void_cookie_t>& cookies) {
        bool ok = true;
        for (const xcb_void_cookie_t& c : cookies)
            if (xcbutil::Reply<xcb_generic_error_t> e{xcb_request_check(conn, c)}) ok = false;
        return ok;
    }

    void Ungrab(xcb_keycode_t key, uint16_t modifiers) {
        for (uint16_t lock : locks) xcb_ungrab_key(conn, key, root, modifiers | lock);
    }

    void GrabCtrlEscape(bool quiet) { CtrlEscapeGranted(AskCtrlEscape(), quiet); }
    std::vector<std::vector<xcb_void_cookie_t>> AskCtrlEscape() {
        std::vector<std::vector<xcb_void_cookie_t>> asked;
        for (xcb_keycode_t k : escape) asked.push_back(AskGrab(k, XCB_MOD_MASK_CONTROL));
        return asked;
    }
    void CtrlEscapeGranted(const std::vector<std::vector<xcb_void_cookie_t>>& asked, bool quiet) {
        for (const auto& cookies : asked)
            if (!Granted(cookies) && !quiet)
                std::fprintf(stderr, "zembrel: Ctrl+Esc is held by another program\n");
    }

    void UngrabAll() {
        if (startGrabbed)
            for (xcb_keycode_t k : escape) Ungrab(k, XCB_MOD_MASK_CONTROL);
        if (escapeGrabbed)
            for (xcb_keycode_t k : escape) Ungrab(k, 0);
    }

    // The keyboard map changed: the keys may have other codes, the locks
    // other modifiers. The old grabs go, the new ones are made.
    void Reread() {
        UngrabAll();
        ReadKeyboard();
        if (startGrabbed) GrabCtrlEscape(true);
        if (escapeGrabbed)
            for (xcb_keycode_t k : escape) Grab(k, 0);
        xcb_flush(conn);
    }

    void QueueReread() {
        if (rereadQueued) return;
        rereadQueued = true;
        QTimer::singleShot(0, &context, [this] {
            rereadQueued = false;
            Reread();
        });
    }

    // Raw key events on the root for the master keyboards, and raw button
    // presses (Super with a click, a window manager's move, is not alone).
    // The version and the selection go out together (a server without
    // XInput 2 refuses the selection); RawKeysSelected() reads the answers.
    struct RawKeysAsked {
        bool sent = false;
        xcb_input_xi_query_version_cookie_t version{};
        xcb_void_cookie_t select{};
    };
    RawKeysAsked AskRawKeys() {
        RawKeysAsked asked;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_input_id);
        if (!ext || !ext->present) return asked;
        xiOpcode = ext->major_opcode;
        asked.sent = true;
        asked.version = xcb_input_xi_query_version(conn, 2, 2);
        asked.select = RawMask(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS);
        return asked;
    }
    bool RawKeysSelected(const RawKeysAsked& asked) {
        if (!asked.sent) return false;
        const auto v = xcbutil::MakeReply(xcb_input_xi_query_version_reply(conn, asked.version, nullptr));
        const xcbutil::Reply<xcb_generic_error_t> e{xcb_request_check(conn, asked.select)};
        // Qt may have announced its own version first; the selection tells.
        if (v && v->major_version < 2) return false;
        return !e;
    }
    xcb_void_cookie_t RawMask(uint32_t bits) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
        return xcb_input_xi_select_events_checked(conn, root, 1, &mask.head);
    }

    void QueueSettle() {
        if (settleQueued) return;
        settleQueued = true;
        QTimer::singleShot(kSettleMs, &context, [this] {
            settleQueued = false;
            if (alone.Settle() && self->onStartMenuKey) self->onStartMenuKey();
        });
    }

    bool RawEvent(const xcb_ge_generic_event_t* ge) {
        if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto* b = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(ge);
            alone.Press(false, b->time);
            return true;
        }
        if (ge->event_type != XCB_INPUT_RAW_KEY_PRESS && ge->event_type != XCB_INPUT_RAW_KEY_RELEASE)
            return false;
        const auto* e = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ge);
        const bool isSuper = Has(super, xcb_keycode_t(e->detail));
        if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
            if (!(e->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT)) alone.Press(isSuper, e->time);
        } else {
            alone.Release(isSuper, e->time);
            if (isSuper) QueueSettle();
        }
        return true;  // the shell's own; Qt has no use for them
    }

    bool Event(const xcb_generic_event_t* ev) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
            return rawKeys && ge->extension == xiOpcode && RawEvent(ge);
        }
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* m = reinterpret_cast<const xcb_mapping_notify_event_t*>(ev);
            if (m->request != XCB_MAPPING_POINTER) QueueReread();
            return false;  // Qt follows the map too
        }
        if (xkbFirstEvent && type == xkbFirstEvent) {
            const uint8_t xkbType = reinterpret_cast<const uint8_t*>(ev)[1];
            if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify) QueueReread();
            return false;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(ev);
        // Only what the grabs on the root deliver; keys of the shell's own
        // windows go to Qt as usual.
        if (e->event != root || !Has(escape, e->detail)) return false;
        if (type == XCB_KEY_RELEASE) return true;
        const bool ctrl = e->state & XCB_MOD_MASK_CONTROL;
        if (ctrl && startGrabbed) {
            if (self->onStartMenuKey) self->onStartMenuKey();
        } else if (!ctrl && escapeGrabbed) {
            if (self->onEscape) self->onEscape();
        }
        return true;
    }
};

KeyGrab::KeyGrab(X11Session& x) : s_(std::make_unique<State>(x)) {
    s_->self = this;
    if (!x.Available()) return;
    s_->conn = x.Connection();
    s_->root = x.Root();
    // The keyboard's extension and its map in one round trip.
    const auto xkbAsked = xcb_query_extension(s_->conn, 9, "XKEYBOARD");
    s_->ReadKeyboard();
    const auto xkb = xcbutil::MakeReply(xcb_query_extension_reply(s_->conn, xkbAsked, nullptr));
    if (xkb && xkb->present) s_->xkbFirstEvent = xkb->first_event;
    s_->events = x.Subscribe([this](const xcb_generic_event_t* e) { return s_->Event(e); });
}

KeyGrab::~KeyGrab() {
    if (!s_->conn) return;
    s_->events.Reset();
    if (s_->rawKeys) xcb_discard_reply(s_->conn, s_->RawMask(0).sequence);
    s_->UngrabAll();
    xcb_flush(s_->conn);
}

void KeyGrab::GrabStartMenuKeys() {
    if (!s_->conn || s_->startGrabbed) return;
    s_->startGrabbed = true;
    // The raw keys' selection and Ctrl+Esc's grabs are sent together and
    // their answers read after: one round trip for all.
    const State::RawKeysAsked raw = s_->AskRawKeys();
    const auto ctrlEscape = s_->AskCtrlEscape();
    s_->rawKeys = s_->RawKeysSelected(raw);
    if (!s_->rawKeys)
        std::fprintf(stderr, "zembrel: the X server gives no raw key events; the Super key does "
                             "not open the menu (Ctrl+Esc does)\n");
    s_->CtrlEscapeGranted(ctrlEscape, false);
    xcb_flush(s_->conn);
}

void KeyGrab::AskAhead(X11Session& x) {
    if (x.Available()) xcb_prefetch_extension_data(x.Connection(), &xcb_input_id);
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
