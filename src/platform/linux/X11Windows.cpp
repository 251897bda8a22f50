// Shell window roles, focus, and the window keeper's view of other programs'
// windows on X11 with EWMH.
//
// The keeper asks for the foreground window, its rectangle and its maximised
// state a thousand times a second. Asking the server each time would make the
// shell a CPU hog (and load the X server), so this keeps a model of the active
// window that X events keep current:
//   - PropertyChangeMask on the root: _NET_ACTIVE_WINDOW, _NET_SUPPORTED and
//     _NET_CLIENT_LIST_STACKING;
//   - PropertyChangeMask and StructureNotifyMask on the active client window
//     (_NET_FRAME_EXTENTS, _NET_WM_STATE, ConfigureNotify, the window
//     manager's synthetic ConfigureNotify, reparenting, destruction);
//   - StructureNotifyMask on its frame (the top-level ancestor under the root),
//     whose ConfigureNotify tells when the window manager moved it.
// An event only marks a part of the model stale; the next query re-reads that
// part with a few pipelined requests. With nothing changing, a query costs no
// server round-trip at all.
//
// A placement that would change nothing (same outer rectangle, already at the
// requested end of the stacking order) is not sent. After a request, further
// ones for the same window are held back until an event shows its effect
// (the model is stale until then) or kRetryMs pass: a window that refuses, or
// moves itself back, is placed again without flooding the window manager.
#include "platform/linux/X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "platform/linux/XcbUtil.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zem {

namespace {

using Clock = std::chrono::steady_clock;

// How long an identical placement is held back when no event shows it took
// effect, and how often the focused window is polled when the window manager
// publishes no _NET_ACTIVE_WINDOW.
constexpr auto kRetryMs = std::chrono::milliseconds(100);
constexpr auto kFocusPollMs = std::chrono::milliseconds(50);
// How long a placement of a maximised window waits for the state to go.
constexpr auto kPendingMs = std::chrono::milliseconds(1000);

constexpr uint32_t kSourcePager = 2;  // EWMH source indication
constexpr uint32_t kGravityNorthWest = 1;
constexpr uint32_t kStateRemove = 0;  // _NET_WM_STATE action
constexpr uint32_t kStackAbove = 0, kStackBelow = 1;

constexpr uint32_t kClientMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kFrameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Stacking layers, in the order EWMH window managers keep them.
enum Layer { kLayerDesktop, kLayerBelow, kLayerNormal, kLayerAbove, kLayerFullscreen };

template <class R>
struct Reply {
    R* r = nullptr;
    explicit Reply(R* reply) : r(reply) {}
    ~Reply() { free(r); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    R* operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

// What the keeper needs of one window.
struct WindowInfo {
    bool rectKnown = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // outer, root pixels
    int border = 0;                                // X border width
    uint32_t extents[4] = {0, 0, 0, 0};            // left, right, top, bottom
    bool maxVert = false, maxHorz = false;
};

// The last placement sent, to hold back identical repeats.
struct SentPart {
    bool valid = false;
    xcb_window_t window = 0;
    int x = 0, y = 0, w = 0, h = 0;  // geometry, or the stacking end in x
    uint64_t gen = 0;                // the model's generation when sent
    Clock::time_point when;
};

}  // namespace

struct X11Windows::State : QAbstractNativeEventFilter {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::map<std::string, xcb_atom_t> atoms;
    xcb_window_t focusBefore = 0;
    bool filterInstalled = false;

    // Atoms of the hot path, interned once.
    xcb_atom_t aActive = 0, aSupported = 0, aStacking = 0, aExtents = 0, aState = 0,
               aMaxVert = 0, aMaxHorz = 0, aAbove = 0, aBelow = 0, aFullscreen = 0,
               aType = 0, aTypeDock = 0, aTypeDesktop = 0, aMoveResize = 0, aRestack = 0,
               aWmState = 0;

    // What the window manager supports (from _NET_SUPPORTED).
    bool supportDirty = true;
    bool wmMoveResize = false, wmRestack = false, wmStacking = false, wmState = false;

    // The active window and its model.
    bool activeDirty = true;
    bool rewatch = false;
    bool ewmhActive = false;  // the window manager publishes _NET_ACTIVE_WINDOW
    Clock::time_point lastFocusPoll;
    xcb_window_t client = 0;
    xcb_window_t frame = 0;  // 0: the client is a child of the root
    bool clientOwn = false;  // one of the shell's own windows (Qt selects its events)
    uint32_t clientMaskBefore = 0, frameMaskBefore = 0;
    bool geomDirty = false, stateDirty = false;
    uint64_t gen = 0;  // counts events about the active window
    WindowInfo info;

    // The stacking order, bottom to top, and the layers of windows in it.
    bool stackDirty = true;
    uint64_t stackGen = 0;
    std::vector<xcb_window_t> stacking;
    struct LayerInfo {
        int layer = kLayerNormal;
        xcb_window_t transientFor = 0;
    };
    std::unordered_map<xcb_window_t, LayerInfo> layers;

    SentPart sentGeometry, sentStack;
    struct Pending {
        bool valid = false;
        xcb_window_t window = 0;
        int x = 0, y = 0, w = 0, h = 0;  // the outer rectangle wanted
        Clock::time_point since;
        bool sent = false;
        uint32_t frame[3] = {0, 0, 0};  // frame sizes the last move was worked out with
    } pending;

    // ------------------------------------------------------------ helpers

    xcb_atom_t Atom(const char* name) {
        auto it = atoms.find(name);
        if (it != atoms.end()) return it->second;
        const xcb_atom_t atom = xcbutil::Intern(conn, name);
        atoms[name] = atom;
        return atom;
    }

    void InternAll() {
        struct Want {
            const char* name;
            xcb_atom_t* slot;
        } wants[] = {
            {"_NET_ACTIVE_WINDOW", &aActive},
            {"_NET_SUPPORTED", &aSupported},
            {"_NET_CLIENT_LIST_STACKING", &aStacking},
            {"_NET_FRAME_EXTENTS", &aExtents},
            {"_NET_WM_STATE", &aState},
            {"_NET_WM_STATE_MAXIMIZED_VERT", &aMaxVert},
            {"_NET_WM_STATE_MAXIMIZED_HORZ", &aMaxHorz},
            {"_NET_WM_STATE_ABOVE", &aAbove},
            {"_NET_WM_STATE_BELOW", &aBelow},
            {"_NET_WM_STATE_FULLSCREEN", &aFullscreen},
            {"_NET_WM_WINDOW_TYPE", &aType},
            {"_NET_WM_WINDOW_TYPE_DOCK", &aTypeDock},
            {"_NET_WM_WINDOW_TYPE_DESKTOP", &aTypeDesktop},
            {"_NET_MOVERESIZE_WINDOW", &aMoveResize},
            {"_NET_RESTACK_WINDOW", &aRestack},
            {"WM_STATE", &aWmState},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const Want& w : wants)
            cookies.push_back(xcb_intern_atom(conn, 0, uint16_t(std::strlen(w.name)), w.name));
        for (size_t i = 0; i < cookies.size(); ++i) {
            Reply r(xcb_intern_atom_reply(conn, cookies[i], nullptr));
            *wants[i].slot = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            atoms[wants[i].name] = *wants[i].slot;
        }
    }

    void SetAtoms(xcb_window_t w, const char* property, const std::vector<const char*>& values) {
        std::vector<xcb_atom_t> list;
        for (const char* v : values) list.push_back(Atom(v));
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, Atom(property), XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
    }

    void SetCardinal(xcb_window_t w, const char* property, uint32_t value) {
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, Atom(property), XCB_ATOM_CARDINAL,
                            32, 1, &value);
    }

    xcb_get_property_cookie_t AskProperty(xcb_window_t w, xcb_atom_t property, uint32_t longs) {
        return xcb_get_property(conn, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    }

    // The 32-bit values of a property reply (atoms, windows, cardinals).
    static std::vector<uint32_t> Values32(xcb_get_property_reply_t* r) {
        std::vector<uint32_t> out;
        if (!r || r->format != 32) return out;
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
        return out;
    }

    // Adds bits to this connection's event mask on a window, returning what
    // the mask was; errors (the window is gone) are dropped.
    uint32_t Select(xcb_window_t w, uint32_t bits) {
        Reply attr(xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w),
                                                   nullptr));
        if (!attr) return 0;
        const uint32_t before = attr->your_event_mask;
        const uint32_t mask = before | bits;
        if (mask != before)
            xcb_discard_reply(
                conn, xcb_change_window_attributes_checked(conn, w, XCB_CW_EVENT_MASK, &mask)
                          .sequence);
        return before;
    }

    void Restore(xcb_window_t w, uint32_t mask) {
        xcb_discard_reply(
            conn,
            xcb_change_window_attributes_checked(conn, w, XCB_CW_EVENT_MASK, &mask).sequence);
    }

    static bool IsOwnWindow(xcb_window_t w) {
        for (QWindow* qw : QGuiApplication::allWindows())
            if (qw->handle() && xcb_window_t(qw->winId()) == w) return true;
        return false;
    }

    // ------------------------------------------------------------ events

    // Whether an event's window is the watched client or its frame.
    bool Watched(xcb_window_t w) const { return client && (w == client || (frame && w == frame)); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (e->window == root) {
                if (e->atom == aActive) activeDirty = true;
                else if (e->atom == aStacking) stackDirty = true;
                else if (e->atom == aSupported) supportDirty = true;
            } else if (client && e->window == client) {
                if (e->atom == aExtents) {
                    geomDirty = true;
                    ++gen;
                } else if (e->atom == aState) {
                    stateDirty = true;
                    ++gen;
                }
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // Real ones (client inside its frame, frame in the root) and the
            // window manager's synthetic ones (client in root coordinates).
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            if (Watched(e->window)) {
                geomDirty = true;
                ++gen;
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
            if (Watched(e->window)) {
                geomDirty = true;
                ++gen;
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
            if (client && e->window == client) {
                rewatch = true;
                ++gen;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
            if (Watched(e->window)) {
                rewatch = true;
                activeDirty = true;
                ++gen;
            }
            break;
        }
        default:
            break;
        }
        return false;  // Qt handles every event as before
    }

    // ------------------------------------------------------------ the model

    void Sync() {
        if (supportDirty) ReadSupport();
        if (!ewmhActive && Clock::now() - lastFocusPoll >= kFocusPollMs) activeDirty = true;
        if (activeDirty || rewatch) ReadActive();
        if (geomDirty || stateDirty) ReadInfo();
    }

    void ReadSupport() {
        supportDirty = false;
        Reply r(xcb_get_property_reply(conn, AskProperty(root, aSupported, 4096), nullptr));
        const auto v = Values32(r.r);
        auto has = [&](xcb_atom_t a) { return std::find(v.begin(), v.end(), a) != v.end(); };
        wmMoveResize = has(aMoveResize);
        wmRestack = has(aRestack);
        wmStacking = has(aStacking);
        wmState = has(aState);
        activeDirty = true;
        stackDirty = true;
    }

    void ReadActive() {
        activeDirty = false;
        xcb_window_t active = 0;
        Reply r(xcb_get_property_reply(conn, AskProperty(root, aActive, 1), nullptr));
        if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 &&
            xcb_get_property_value_length(r.r) >= 4) {
            ewmhActive = true;
            active = *static_cast<const uint32_t*>(xcb_get_property_value(r.r));
        } else {
            // No EWMH window manager: the focused top-level, polled.
            ewmhActive = false;
            lastFocusPoll = Clock::now();
            active = FocusedTopLevel();
        }
        if (active != client || rewatch) Watch(active);
    }

    // The top-level that holds the input focus: the nearest ancestor with
    // WM_STATE (a managed client), else the child of the root.
    xcb_window_t FocusedTopLevel() {
        Reply f(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
        if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
            f->focus == root)
            return 0;
        xcb_window_t w = f->focus, topLevel = 0;
        for (int depth = 0; depth < 32 && w && w != root; ++depth) {
            auto stateCookie = AskProperty(w, aWmState, 1);
            auto treeCookie = xcb_query_tree(conn, w);
            Reply st(xcb_get_property_reply(conn, stateCookie, nullptr));
            Reply tree(xcb_query_tree_reply(conn, treeCookie, nullptr));
            if (st && st->type != XCB_ATOM_NONE) return w;
            if (!tree) break;
            topLevel = w;
            w = tree->parent;
        }
        return topLevel;
    }

    void Unwatch() {
        if (client && !clientOwn) Restore(client, clientMaskBefore);
        if (frame) Restore(frame, frameMaskBefore);
        client = frame = 0;
        info = WindowInfo();
    }

    void Watch(xcb_window_t w) {
        rewatch = false;
        Unwatch();
        ++gen;
        client = w;
        if (!w) return;
        // Select first, read after: a change in between is not missed.
        clientOwn = IsOwnWindow(w);
        if (!clientOwn) clientMaskBefore = Select(w, kClientMask);
        frame = FrameOf(w);
        if (frame) frameMaskBefore = Select(frame, kFrameMask);
        geomDirty = stateDirty = true;
        pending.valid = false;
        // The layers of windows depend on which one is active (fullscreen).
        layers.clear();
    }

    xcb_window_t FrameOf(xcb_window_t w) {
        xcb_window_t cur = w;
        for (int depth = 0; depth < 32; ++depth) {
            Reply tree(xcb_query_tree_reply(conn, xcb_query_tree(conn, cur), nullptr));
            if (!tree || tree->parent == XCB_NONE) return 0;
            if (tree->parent == root) return cur == w ? 0 : cur;
            cur = tree->parent;
        }
        return 0;
    }

    // Reads rectangle, frame extents and maximised state of a window in one
    // round-trip.
    WindowInfo Query(xcb_window_t w) {
        WindowInfo out;
        auto geoCookie = xcb_get_geometry(conn, w);
        auto posCookie = xcb_translate_coordinates(conn, w, root, 0, 0);
        auto extCookie = AskProperty(w, aExtents, 4);
        auto stateCookie = AskProperty(w, aState, 64);
        Reply geo(xcb_get_geometry_reply(conn, geoCookie, nullptr));
        Reply pos(xcb_translate_coordinates_reply(conn, posCookie, nullptr));
        Reply ext(xcb_get_property_reply(conn, extCookie, nullptr));
        Reply state(xcb_get_property_reply(conn, stateCookie, nullptr));
        const auto e = Values32(ext.r);
        if (e.size() == 4) std::copy(e.begin(), e.end(), out.extents);
        for (uint32_t a : Values32(state.r)) {
            if (a == aMaxVert) out.maxVert = true;
            if (a == aMaxHorz) out.maxHorz = true;
        }
        if (geo && pos) {
            // translate gives the origin inside the border.
            out.rectKnown = true;
            out.border = geo->border_width;
            out.left = pos->dst_x - out.border - int(out.extents[0]);
            out.top = pos->dst_y - out.border - int(out.extents[2]);
            out.right = pos->dst_x + geo->width + out.border + int(out.extents[1]);
            out.bottom = pos->dst_y + geo->height + out.border + int(out.extents[3]);
        }
        return out;
    }

    void ReadInfo() {
        geomDirty = stateDirty = false;
        info = client ? Query(client) : WindowInfo();
        SendPending();
    }

    // ------------------------------------------------------------ stacking

    void ReadStacking() {
        stackDirty = false;
        Reply r(xcb_get_property_reply(conn, AskProperty(root, aStacking, 65536), nullptr));
        std::vector<xcb_window_t> now;
        for (uint32_t v : Values32(r.r)) now.push_back(v);
        if (now != stacking) {
            stacking = std::move(now);
            ++stackGen;
            layers.clear();
        }
    }

    void ReadLayers(const std::vector<xcb_window_t>& windows) {
        struct Ask {
            xcb_window_t w;
            xcb_get_property_cookie_t type, state, transient;
        };
        std::vector<Ask> asks;
        for (xcb_window_t w : windows) {
            if (layers.count(w)) continue;
            asks.push_back({w, AskProperty(w, aType, 32), AskProperty(w, aState, 64),
                            AskProperty(w, XCB_ATOM_WM_TRANSIENT_FOR, 1)});
        }
        for (const Ask& a : asks) {
            Reply type(xcb_get_property_reply(conn, a.type, nullptr));
            Reply state(xcb_get_property_reply(conn, a.state, nullptr));
            Reply transient(xcb_get_property_reply(conn, a.transient, nullptr));
            LayerInfo li;
            const auto types = Values32(type.r);
            const auto states = Values32(state.r);
            auto hasState = [&](xcb_atom_t s) {
                return std::find(states.begin(), states.end(), s) != states.end();
            };
            const bool dock = !types.empty() && types.front() == aTypeDock;
            const bool desktop = !types.empty() && types.front() == aTypeDesktop;
            if (desktop) li.layer = kLayerDesktop;
            else if (hasState(aBelow)) li.layer = kLayerBelow;
            else if (hasState(aFullscreen) && a.w == client) li.layer = kLayerFullscreen;
            else if (dock || hasState(aAbove)) li.layer = kLayerAbove;
            const auto t = Values32(transient.r);
            if (!t.empty()) li.transientFor = t.front();
            layers[a.w] = li;
        }
    }

    // Whether a window already lies at the top (or bottom) of its layer, so
    // that restacking it there would change nothing. Windows of a higher
    // layer, and its own transients, stay above it whatever it asks.
    bool AtStackEnd(xcb_window_t w, bool top) {
        if (!wmStacking) return false;
        if (stackDirty) ReadStacking();
        const auto it = std::find(stacking.begin(), stacking.end(), w);
        if (it == stacking.end()) return false;
        std::vector<xcb_window_t> others = top ? std::vector<xcb_window_t>(it + 1, stacking.end())
                                               : std::vector<xcb_window_t>(stacking.begin(), it);
        others.push_back(w);
        ReadLayers(others);
        const int mine = layers[w].layer;
        for (size_t i = 0; i + 1 < others.size(); ++i) {
            const LayerInfo& o = layers[others[i]];
            if (top && o.layer <= mine && o.transientFor != w) return false;
            if (!top && o.layer >= mine) return false;
        }
        return true;
    }

    // ------------------------------------------------------------ requests

    void SendToRoot(xcb_window_t w, xcb_atom_t type, uint32_t l0, uint32_t l1, uint32_t l2,
                    uint32_t l3, uint32_t l4) {
        xcbutil::SendToRoot(conn, root, w, type, l0, l1, l2, l3, l4);
    }

    // Whether a request for w waits for its effect: sent, no event about w
    // since (g unchanged), and not yet kRetryMs old.
    static bool InFlight(const SentPart& last, xcb_window_t w, uint64_t g, Clock::time_point now) {
        return last.valid && last.window == w && last.gen == g && now - last.when < kRetryMs;
    }

    void SendMoveResize(xcb_window_t w, const WindowInfo& wi, int x, int y, int outerW,
                        int outerH, bool sendSize) {
        const int frameW = int(wi.extents[0] + wi.extents[1]) + 2 * wi.border;
        const int frameH = int(wi.extents[2] + wi.extents[3]) + 2 * wi.border;
        const uint32_t clientW = uint32_t(std::max(1, outerW - frameW));
        const uint32_t clientH = uint32_t(std::max(1, outerH - frameH));
        if (wmMoveResize) {
            // NorthWest gravity: x, y name the frame's outer corner.
            const uint32_t present = (1u << 8) | (1u << 9) | (sendSize ? (3u << 10) : 0);
            SendToRoot(w, aMoveResize, kGravityNorthWest | present | (kSourcePager << 12),
                       uint32_t(x), uint32_t(y), clientW, clientH);
        } else {
            // No EWMH: a configure request (redirected to a window manager,
            // if any, which applies the window's own gravity).
            uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
            const uint32_t values[4] = {uint32_t(x), uint32_t(y), clientW, clientH};
            if (sendSize) mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            xcb_discard_reply(conn, xcb_configure_window_checked(conn, w, mask, values).sequence);
        }
    }

    // A placement of the active window that waits for the window manager to
    // lift its maximised state. The frame extents change with the state, and
    // a window manager may publish the new state before the new extents, so
    // the move is sent once the state is gone and sent again, with the
    // extents as they are then, until the outer rectangle is the one wanted
    // (each time an event changed the model, within kPendingMs).
    void SendPending() {
        if (!pending.valid) return;
        if (pending.window != client || Clock::now() - pending.since >= kPendingMs) {
            pending.valid = false;
            return;
        }
        if (!info.rectKnown || info.maxVert || info.maxHorz) return;
        if (info.left == pending.x && info.top == pending.y &&
            info.right - info.left == pending.w && info.bottom - info.top == pending.h) {
            pending.valid = false;
            return;
        }
        const uint32_t frame[3] = {info.extents[0] + info.extents[1],
                                   info.extents[2] + info.extents[3], uint32_t(info.border)};
        if (pending.sent && std::equal(frame, frame + 3, pending.frame)) return;
        SendMoveResize(client, info, pending.x, pending.y, pending.w, pending.h, true);
        pending.sent = true;
        std::copy(frame, frame + 3, pending.frame);
        xcb_flush(conn);
    }

    void Place(xcb_window_t w, std::uintptr_t insertAfter, int x, int y, int cx, int cy,
               unsigned flags) {
        Sync();
        const bool tracked = w == client;
        const WindowInfo wi = tracked ? info : Query(w);
        if (!wi.rectKnown) return;  // no such window
        const bool keepSize = flags & 0x0001;
        const int outerW = keepSize ? wi.right - wi.left : cx;
        const int outerH = keepSize ? wi.bottom - wi.top : cy;
        const auto now = Clock::now();
        const uint64_t g = tracked ? gen : 0;

        const bool moves = x != wi.left || y != wi.top || outerW != wi.right - wi.left ||
                           outerH != wi.bottom - wi.top;
        const bool waiting =
            pending.valid && pending.window == w && now - pending.since < kPendingMs;
        if (moves && !waiting && !InFlight(sentGeometry, w, g, now)) {
            const bool maximised = wi.maxVert || wi.maxHorz;
            if (maximised && wmState) {
                // The window manager keeps a maximised window in place: lift
                // the state first. Lifting restores the old size, so the move
                // that follows names the size even when it keeps it.
                SendToRoot(w, aState, kStateRemove, wi.maxVert ? aMaxVert : 0,
                           wi.maxHorz ? aMaxHorz : 0, kSourcePager, 0);
                if (tracked) pending = {true, w, x, y, outerW, outerH, now};
                else SendMoveResize(w, wi, x, y, outerW, outerH, true);
            } else {
                SendMoveResize(w, wi, x, y, outerW, outerH, !keepSize);
            }
            sentGeometry = {true, w, x, y, outerW, outerH, g, now};
        }

        if (insertAfter == 0 || insertAfter == 1) {
            const bool top = insertAfter == 0;
            const int end = top ? 0 : 1;
            const bool held = InFlight(sentStack, w, stackGen, now) && sentStack.x == end;
            if (!held && !AtStackEnd(w, top)) {
                const uint32_t detail = top ? kStackAbove : kStackBelow;
                if (wmRestack) {
                    SendToRoot(w, aRestack, kSourcePager, XCB_NONE, detail, 0, 0);
                } else {
                    const uint32_t mode = top ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
                    xcb_discard_reply(
                        conn, xcb_configure_window_checked(conn, w, XCB_CONFIG_WINDOW_STACK_MODE,
                                                           &mode)
                                  .sequence);
                }
                sentStack = {true, w, end, 0, 0, 0, stackGen, now};
            }
        }
        xcb_flush(conn);
    }
};

X11Windows::X11Windows() : s_(new State) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) {
        // Wayland gives no program another one's windows: the keeper sees
        // no foreground window and moves nothing (through XWayland, with Qt
        // on xcb, it reaches X clients only).
        if (QGuiApplication::platformName().startsWith("wayland"))
            qWarning("zembrel: on Wayland the window keeper cannot reach other programs' windows");
        return;
    }
    s_->conn = x11->connection();
    if (!s_->conn) return;
    const xcb_setup_t* setup = xcb_get_setup(s_->conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem) s_->root = it.data->root;
    s_->InternAll();
    // Qt selects events on the root too: add to its mask, never replace it.
    s_->Select(s_->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(s_);
    s_->filterInstalled = true;
}

X11Windows::~X11Windows() {
    if (s_->filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(s_);
    if (s_->conn) s_->Unwatch();
    delete s_;
}

bool X11Windows::Available() const { return s_->conn != nullptr; }

std::uintptr_t X11Windows::NativeHandle(QWidget* window) {
    return window ? std::uintptr_t(window->winId()) : 0;
}

void X11Windows::ApplyRole(QWidget* window, WindowRole role) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    switch (role) {
    case WindowRole::Dock:
        // Qt honours the dock type only once the native window exists.
        window->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        s_->SetAtoms(w, "_NET_WM_STATE",
                     {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                      "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"});
        s_->SetCardinal(w, "_NET_WM_DESKTOP", 0xFFFFFFFFu);
        break;
    case WindowRole::Popup:
        s_->SetAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        s_->SetAtoms(w, "_NET_WM_STATE",
                     {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                      "_NET_WM_STATE_ABOVE"});
        break;
    case WindowRole::ToolWindow:
        s_->SetAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
        break;
    case WindowRole::Borderless:
    case WindowRole::Dialog:
    case WindowRole::Hidden:
        break;
    }
    xcb_flush(s_->conn);
}

void X11Windows::SkipTaskbar(QWidget* window) {
    if (!Available() || !window) return;
    // Before the window is mapped the state is a plain property (EWMH).
    const xcb_window_t w = xcb_window_t(window->winId());
    const xcb_atom_t state = s_->Atom("_NET_WM_STATE");
    const xcb_atom_t add[] = {s_->Atom("_NET_WM_STATE_SKIP_TASKBAR"),
                              s_->Atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(s_->conn, XCB_PROP_MODE_APPEND, w, state, XCB_ATOM_ATOM, 32, 2, add);
    xcb_flush(s_->conn);
}

void X11Windows::TakeFocus(QWidget* window) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    if (auto* reply = xcb_get_input_focus_reply(s_->conn, xcb_get_input_focus(s_->conn), nullptr)) {
        if (reply->focus != w && reply->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
            s_->focusBefore = reply->focus;
        free(reply);
    }
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
    window->activateWindow();
}

void X11Windows::ReturnFocus(QWidget* window) {
    if (!Available() || !window) return;
    const xcb_window_t before = s_->focusBefore;
    s_->focusBefore = 0;
    if (before) {
        // Only when that window still exists and is viewable.
        auto cookie = xcb_get_window_attributes(s_->conn, before);
        if (auto* attr = xcb_get_window_attributes_reply(s_->conn, cookie, nullptr)) {
            const bool viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attr);
            if (viewable) {
                xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, before, XCB_CURRENT_TIME);
                xcb_flush(s_->conn);
                return;
            }
        }
    }
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
}

std::uintptr_t X11Windows::ForegroundWindow() {
    if (!Available()) return 0;
    s_->Sync();
    return s_->client;
}

bool X11Windows::WindowRect(std::uintptr_t window, int* left, int* top, int* right,
                            int* bottom) {
    if (!Available() || window == 0) return false;
    s_->Sync();
    const xcb_window_t w = xcb_window_t(window);
    const WindowInfo wi = w == s_->client ? s_->info : s_->Query(w);
    if (!wi.rectKnown) return false;
    *left = wi.left;
    *top = wi.top;
    *right = wi.right;
    *bottom = wi.bottom;
    return true;
}

bool X11Windows::IsZoomed(std::uintptr_t window) {
    if (!Available() || window == 0) return false;
    s_->Sync();
    const xcb_window_t w = xcb_window_t(window);
    const WindowInfo wi = w == s_->client ? s_->info : s_->Query(w);
    return wi.maxVert && wi.maxHorz;
}

void X11Windows::SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y,
                              int cx, int cy, unsigned flags) {
    if (!Available() || window == 0) return;
    s_->Place(xcb_window_t(window), insertAfter, x, y, cx, cy, flags);
}

}  // namespace zem
