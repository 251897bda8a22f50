/*
 * Keeps a cached picture of the foreground X11 window and refreshes only the parts that events
 * showed to be out of date. HandleEvent sends no requests: it sets dirty flags and raises
 * counters. Sync then reads in a fixed order, support, active window, watched window, window data,
 * because each step can mark the next one stale. active_ is the window last read as active and
 * client_ the one being watched; they can differ between a reading by NamedActive and the next
 * Sync.
 */
#include "platform/linux/ForegroundWindowModel.h"

#include <algorithm>

namespace zem {

using xcbutil::AskProperty;
using xcbutil::MakeReply;
using xcbutil::Values32;

namespace {

// Structure events bring the configure, map, unmap, reparent and destroy notices that HandleEvent
// takes. The frame needs nothing more, as no property of it is followed.
constexpr uint32_t kClientMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kFrameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

struct Want {
    const char* name;
    xcb_atom_t KeeperAtoms::*slot;
};
// The one list behind Names and Load: a row added here is interned and stored with no further
// change, while a KeeperAtoms member without a row stays 0.
const Want kKeeperAtoms[] = {
    {"_NET_ACTIVE_WINDOW", &KeeperAtoms::active},
    {"_NET_SUPPORTED", &KeeperAtoms::supported},
    {"_NET_CLIENT_LIST_STACKING", &KeeperAtoms::stacking},
    {"_NET_FRAME_EXTENTS", &KeeperAtoms::extents},
    {"_NET_WM_STATE", &KeeperAtoms::state},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &KeeperAtoms::maxVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &KeeperAtoms::maxHorz},
    {"_NET_WM_STATE_ABOVE", &KeeperAtoms::above},
    {"_NET_WM_STATE_BELOW", &KeeperAtoms::below},
    {"_NET_WM_STATE_FULLSCREEN", &KeeperAtoms::fullscreen},
    {"_NET_WM_WINDOW_TYPE", &KeeperAtoms::type},
    {"_NET_WM_WINDOW_TYPE_DOCK", &KeeperAtoms::typeDock},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", &KeeperAtoms::typeDesktop},
    {"_NET_MOVERESIZE_WINDOW", &KeeperAtoms::moveResize},
    {"_NET_RESTACK_WINDOW", &KeeperAtoms::restack},
    {"WM_STATE", &KeeperAtoms::wmState},
};
}  // namespace

std::vector<std::string> KeeperAtoms::Names() {
    std::vector<std::string> out;
    for (const Want& w : kKeeperAtoms) out.push_back(w.name);
    return out;
}

// Interns the whole list in one call before the loop asks the cache for each atom and stores it
// through the row's member pointer.
KeeperAtoms KeeperAtoms::Load(xcbutil::AtomCache& cache) {
    std::vector<const char*> names;
    for (const Want& w : kKeeperAtoms) names.push_back(w.name);
    cache.Intern(names);
    KeeperAtoms out;
    for (const Want& w : kKeeperAtoms) out.*w.slot = cache.Get(w.name);
    return out;
}

// Reads nothing yet: the support and active flags start out set, so the first Sync does it.
ForegroundWindowModel::ForegroundWindowModel(X11Session& x, const KeeperAtoms& atoms,
                                             std::function<bool(xcb_window_t)> isOwnWindow)
    : x_(x), conn_(x.Connection()), root_(x.Root()), a_(atoms), isOwn_(std::move(isOwnWindow)) {
    x_.SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    x_.SetActiveWindowSource([this] { return NamedActive(); });
}

// The callback captures this and the session lives longer, so it is taken out first. The flush
// sends the mask changes that Unwatch queued.
ForegroundWindowModel::~ForegroundWindowModel() {
    x_.SetActiveWindowSource({});
    Unwatch();
    xcb_flush(conn_);
}

bool ForegroundWindowModel::HandleEvent(const xcb_generic_event_t* ev) {
    // The top bit marks events sent by another client, such as the window manager's synthetic
    // ConfigureNotify; without it they reach the same cases as real ones.
    switch (ev->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        if (e->window == root_) {
            if (e->atom == a_.active) {
                activeDirty_ = true;
                return true;
            }
            if (e->atom == a_.stacking) {
                // Only counted, as the order itself is not held here: a caller compares
                // StackingEvents with an earlier value.
                ++stackEvents_;
                return true;
            }
            if (e->atom == a_.supported) {
                supportDirty_ = true;
                return true;
            }
        } else if (client_ && e->window == client_ &&
                   (e->atom == a_.extents || e->atom == a_.state)) {
            infoDirty_ = true;
            ++gen_;
            return true;
        }
        return false;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // Real ones (client inside its frame, frame in the root) and the
        // window manager's synthetic ones (client in root coordinates).
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
        if (!Watched(e->window)) return false;
        infoDirty_ = true;
        ++gen_;
        return true;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Map and unmap events hold the window field at the same place, so one cast serves both.
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
        if (!Watched(e->window)) return false;
        infoDirty_ = true;
        ++gen_;
        return true;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
        if (!client_ || e->window != client_) return false;
        // A new parent means another frame, whose events must be selected afresh although the
        // client is the same. Watch marks the data stale as well.
        rewatch_ = true;
        ++gen_;
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
        if (!Watched(e->window)) return false;
        // Holds for the frame as well as the client: rewatch_ has the watch built anew even if the
        // active window turns out to be the same.
        rewatch_ = true;
        activeDirty_ = true;
        ++gen_;
        return true;
    }
    default:
        return false;
    }
}

// Example: the focus moves from window 5 to window 9. The root's property event has set
// activeDirty_, ReadActive puts 9 in active_, which differs from client_, so Watch selects its
// events and sets infoDirty_, and ReadInfo fetches its data, all in this one call.
void ForegroundWindowModel::Sync() {
    if (supportDirty_) ReadSupport();
    // There is no timer here; the age is checked when Sync is called. 30 ms after the last poll
    // the old answer stands, 60 ms after it the focus is asked for again.
    if (!ewmhActive_ && Clock::now() - lastFocusPoll_ >= kFocusPollMs) activeDirty_ = true;
    if (activeDirty_ || rewatch_) ReadActive();
    if (active_ != client_ || rewatch_) Watch(active_);
    if (infoDirty_) ReadInfo();
    TellActive();
}

// Leaves client_ and its data alone. While the focus is polled the result is 0, even if a focused
// window was found.
xcb_window_t ForegroundWindowModel::NamedActive() {
    if (activeDirty_) ReadActive();
    TellActive();
    return ewmhActive_ ? active_ : 0;
}

// After the model's own state is whole again: a listener may ask it.
void ForegroundWindowModel::TellActive() {
    if (!ewmhActive_ || active_ == told_) return;
    // Set before the call, so that a listener coming back through NamedActive finds nothing new to
    // tell.
    told_ = active_;
    x_.ActiveWindowChanged(active_);
}

WindowInfo ForegroundWindowModel::Info(xcb_window_t w) {
    return w == client_ ? info_ : Query(w);
}

void ForegroundWindowModel::ReadSupport() {
    supportDirty_ = false;
    const auto r =
        MakeReply(xcb_get_property_reply(conn_, AskProperty(conn_, root_, a_.supported, 4096), nullptr));
    const auto v = Values32(r.get());
    auto has = [&](xcb_atom_t a) { return std::find(v.begin(), v.end(), a) != v.end(); };
    support_.moveResize = has(a_.moveResize);
    support_.restack = has(a_.restack);
    support_.stacking = has(a_.stacking);
    support_.state = has(a_.state);
    // A changed list can mean that another window manager has taken over, so the active window and
    // the stacking order are treated as changed too.
    activeDirty_ = true;
    ++stackEvents_;
}

void ForegroundWindowModel::ReadActive() {
    activeDirty_ = false;
    activeRead_ = true;
    xcb_window_t active = 0;
    const auto r =
        MakeReply(xcb_get_property_reply(conn_, AskProperty(conn_, root_, a_.active, 1), nullptr));
    // An id of 0 in a well-formed property still counts: no window is active, and polling does not
    // start. A missing or malformed property starts it.
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 &&
        xcb_get_property_value_length(r.get()) >= 4) {
        ewmhActive_ = true;
        active = *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    } else {
        // No EWMH window manager: the focused top-level, polled.
        ewmhActive_ = false;
        lastFocusPoll_ = Clock::now();
        active = FocusedTopLevel();
    }
    active_ = active;
}

// The top-level that holds the input focus: the nearest ancestor with
// WM_STATE (a managed client), else the child of the root.
xcb_window_t ForegroundWindowModel::FocusedTopLevel() {
    const auto f = MakeReply(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == root_)
        return 0;
    // Example: the focus is in window 30, inside client 20 with WM_STATE, inside frame 10. 30
    // lacks WM_STATE, 20 has it and is returned before the frame is reached. If none had it, the
    // walk would end at the root with topLevel 10.
    xcb_window_t w = f->focus, topLevel = 0;
    for (int depth = 0; depth < 32 && w && w != root_; ++depth) {
        const auto stateCookie = AskProperty(conn_, w, a_.wmState, 1);
        const auto treeCookie = xcb_query_tree(conn_, w);
        const auto st = MakeReply(xcb_get_property_reply(conn_, stateCookie, nullptr));
        const auto tree = MakeReply(xcb_query_tree_reply(conn_, treeCookie, nullptr));
        if (st && st->type != XCB_ATOM_NONE) return w;
        // The window may have vanished meanwhile; the last ancestor passed, or 0, is then the
        // answer.
        if (!tree) break;
        topLevel = w;
        w = tree->parent;
    }
    return topLevel;
}

void ForegroundWindowModel::Unwatch() {
    // Property changes stay selected: the task list follows them on every
    // listed window, and the bit is one mask for the whole connection.
    if (client_ && !clientOwn_)
        xcbutil::SetEventMask(conn_, client_, clientMaskBefore_ | XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (frame_) xcbutil::SetEventMask(conn_, frame_, frameMaskBefore_);
    client_ = frame_ = 0;
    info_ = WindowInfo();
}

void ForegroundWindowModel::Watch(xcb_window_t w) {
    rewatch_ = false;
    // Must come before client_ and clientOwn_ change: Unwatch needs them, and the saved masks, as
    // they were for the old window.
    Unwatch();
    ++gen_;
    client_ = w;
    if (!w) return;
    // Select first, read after: a change in between is not missed.
    clientOwn_ = isOwn_ && isOwn_(w);
    if (!clientOwn_) clientMaskBefore_ = xcbutil::AddEventMask(conn_, w, kClientMask);
    frame_ = FrameOf(w);
    if (frame_) frameMaskBefore_ = xcbutil::AddEventMask(conn_, frame_, kFrameMask);
    infoDirty_ = true;
}

// Gives 0 when the window is itself a child of the root, when a query fails, or when 32 levels do
// not reach the root. Each level costs a round trip, since the next parent is known only from the
// reply.
xcb_window_t ForegroundWindowModel::FrameOf(xcb_window_t w) {
    xcb_window_t cur = w;
    for (int depth = 0; depth < 32; ++depth) {
        const auto tree = MakeReply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, cur), nullptr));
        if (!tree || tree->parent == XCB_NONE) return 0;
        if (tree->parent == root_) return cur == w ? 0 : cur;
        cur = tree->parent;
    }
    return 0;
}

WindowInfo ForegroundWindowModel::Query(xcb_window_t w) {
    WindowInfo out;
    // All four requests go out before the first reply is awaited; waiting after each would cost
    // four round trips.
    const auto geoCookie = xcb_get_geometry(conn_, w);
    const auto posCookie = xcb_translate_coordinates(conn_, w, root_, 0, 0);
    const auto extCookie = AskProperty(conn_, w, a_.extents, 4);
    const auto stateCookie = AskProperty(conn_, w, a_.state, 64);
    const auto geo = MakeReply(xcb_get_geometry_reply(conn_, geoCookie, nullptr));
    const auto pos = MakeReply(xcb_translate_coordinates_reply(conn_, posCookie, nullptr));
    const auto ext = MakeReply(xcb_get_property_reply(conn_, extCookie, nullptr));
    const auto state = MakeReply(xcb_get_property_reply(conn_, stateCookie, nullptr));
    const auto e = Values32(ext.get());
    if (e.size() == 4) std::copy(e.begin(), e.end(), out.extents);
    for (uint32_t atom : Values32(state.get())) {
        if (atom == a_.maxVert) out.maxVert = true;
        if (atom == a_.maxHorz) out.maxHorz = true;
    }
    // Without both replies rectKnown stays false. Example: an 800 by 600 client with its origin at
    // 100,100, border 1 and extents 2, 2, 24, 2 gives left 97, top 75, right 903, bottom 703.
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

void ForegroundWindowModel::ReadInfo() {
    // Cleared before the callback runs, so that a stale mark set from within it lasts until the
    // next Sync.
    infoDirty_ = false;
    info_ = client_ ? Query(client_) : WindowInfo();
    if (afterRead_) afterRead_();
}

}  // namespace zem
