#include "platform/linux/WindowPlacer.h"

#include <algorithm>

namespace zem {

using xcbutil::AskProperty;
using xcbutil::MakeReply;
using xcbutil::Values32;

namespace {

constexpr uint32_t kSourcePager = 2;  // EWMH source indication
constexpr uint32_t kGravityNorthWest = 1;
constexpr uint32_t kStateRemove = 0;  // _NET_WM_STATE action
constexpr uint32_t kStackAbove = 0, kStackBelow = 1;

}  // namespace

WindowPlacer::WindowPlacer(X11Session& x, ForegroundWindowModel& model)
    : model_(model), conn_(x.Connection()), root_(x.Root()) {
    model_.SetAfterRead([this] { SendPending(); });
}

bool WindowPlacer::InFlight(const SentPart& last, xcb_window_t w, uint64_t g,
                            Clock::time_point now) {
    return last.valid && last.window == w && last.gen == g && now - last.when < kRetryMs;
}

WindowPlacer::Clock::time_point WindowPlacer::NextRetry(Clock::time_point now) const {
    auto next = Clock::time_point::max();
    auto consider = [&](Clock::time_point t) {
        if (t > now) next = std::min(next, t);
    };
    for (const SentPart* s : {&sentGeometry_, &sentStack_})
        if (s->valid) consider(s->when + kRetryMs);
    if (pending_.valid) consider(pending_.since + kPendingMs);
    return next;
}

void WindowPlacer::SendMoveResize(xcb_window_t w, const WindowInfo& wi, int x, int y, int outerW,
                                  int outerH, bool sendSize) {
    const int frameW = int(wi.extents[0] + wi.extents[1]) + 2 * wi.border;
    const int frameH = int(wi.extents[2] + wi.extents[3]) + 2 * wi.border;
    const uint32_t clientW = uint32_t(std::max(1, outerW - frameW));
    const uint32_t clientH = uint32_t(std::max(1, outerH - frameH));
    if (model_.Support().moveResize) {
        // NorthWest gravity: x, y name the frame's outer corner.
        const uint32_t present = (1u << 8) | (1u << 9) | (sendSize ? (3u << 10) : 0);
        xcbutil::SendToRoot(conn_, root_, w, model_.Atoms().moveResize,
                            kGravityNorthWest | present | (kSourcePager << 12), uint32_t(x),
                            uint32_t(y), clientW, clientH);
    } else {
        // No EWMH: a configure request (redirected to a window manager, if
        // any, which applies the window's own gravity).
        uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        const uint32_t values[4] = {uint32_t(x), uint32_t(y), clientW, clientH};
        if (sendSize) mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        xcb_discard_reply(conn_, xcb_configure_window_checked(conn_, w, mask, values).sequence);
    }
}

// A placement of the foreground window that waits for the window manager to
// lift its maximised state. The frame extents change with the state, and a
// window manager may publish the new state before the new extents, so the
// move is sent once the state is gone and sent again, with the extents as
// they are then, until the outer rectangle is the one wanted (each time an
// event changed the model, within kPendingMs).
void WindowPlacer::SendPending() {
    if (!pending_.valid) return;
    if (pending_.window != model_.Foreground() || Clock::now() - pending_.since >= kPendingMs) {
        pending_.valid = false;
        return;
    }
    const WindowInfo& info = model_.ForegroundInfo();
    if (!info.rectKnown || info.maxVert || info.maxHorz) return;
    if (info.left == pending_.x && info.top == pending_.y &&
        info.right - info.left == pending_.w && info.bottom - info.top == pending_.h) {
        pending_.valid = false;
        return;
    }
    const uint32_t frame[3] = {info.extents[0] + info.extents[1], info.extents[2] + info.extents[3],
                               uint32_t(info.border)};
    if (pending_.sent && std::equal(frame, frame + 3, pending_.frame)) return;
    SendMoveResize(pending_.window, info, pending_.x, pending_.y, pending_.w, pending_.h, true);
    pending_.sent = true;
    std::copy(frame, frame + 3, pending_.frame);
    xcb_flush(conn_);
}

void WindowPlacer::ReadStacking() {
    stackReadAt_ = model_.StackingEvents();
    const auto r = MakeReply(xcb_get_property_reply(
        conn_, AskProperty(conn_, root_, model_.Atoms().stacking, 65536), nullptr));
    std::vector<xcb_window_t> now;
    for (uint32_t v : Values32(r.get())) now.push_back(v);
    if (now != stacking_) {
        stacking_ = std::move(now);
        ++stackGen_;
        layers_.clear();
    }
}

void WindowPlacer::ReadLayers(const std::vector<xcb_window_t>& windows) {
    // Which window is in front decides which one a fullscreen state lifts.
    if (layersFor_ != model_.Foreground()) {
        layers_.clear();
        layersFor_ = model_.Foreground();
    }
    const KeeperAtoms& a = model_.Atoms();
    struct Ask {
        xcb_window_t w;
        xcb_get_property_cookie_t type, state, transient;
    };
    std::vector<Ask> asks;
    for (xcb_window_t w : windows) {
        if (layers_.count(w)) continue;
        asks.push_back({w, AskProperty(conn_, w, a.type, 32), AskProperty(conn_, w, a.state, 64),
                        AskProperty(conn_, w, XCB_ATOM_WM_TRANSIENT_FOR, 1)});
    }
    for (const Ask& ask : asks) {
        const auto type = MakeReply(xcb_get_property_reply(conn_, ask.type, nullptr));
        const auto state = MakeReply(xcb_get_property_reply(conn_, ask.state, nullptr));
        const auto transient = MakeReply(xcb_get_property_reply(conn_, ask.transient, nullptr));
        LayerInfo li;
        const auto types = Values32(type.get());
        const auto states = Values32(state.get());
        auto hasState = [&](xcb_atom_t s) {
            return std::find(states.begin(), states.end(), s) != states.end();
        };
        const bool dock = !types.empty() && types.front() == a.typeDock;
        const bool desktop = !types.empty() && types.front() == a.typeDesktop;
        if (desktop) li.layer = kLayerDesktop;
        else if (hasState(a.below)) li.layer = kLayerBelow;
        else if (hasState(a.fullscreen) && ask.w == model_.Foreground()) li.layer = kLayerFullscreen;
        else if (dock || hasState(a.above)) li.layer = kLayerAbove;
        const auto t = Values32(transient.get());
        if (!t.empty()) li.transientFor = t.front();
        layers_[ask.w] = li;
    }
}

// Whether a window already lies at the top (or bottom) of its layer, so that
// restacking it there would change nothing. Windows of a higher layer, and
// its own transients, stay above it whatever it asks.
bool WindowPlacer::AtStackEnd(xcb_window_t w, bool top) {
    if (!model_.Support().stacking) return false;
    if (stackReadAt_ != model_.StackingEvents()) ReadStacking();
    const auto it = std::find(stacking_.begin(), stacking_.end(), w);
    if (it == stacking_.end()) return false;
    std::vector<xcb_window_t> others = top ? std::vector<xcb_window_t>(it + 1, stacking_.end())
                                           : std::vector<xcb_window_t>(stacking_.begin(), it);
    others.push_back(w);
    ReadLayers(others);
    const int mine = layers_[w].layer;
    for (size_t i = 0; i + 1 < others.size(); ++i) {
        const LayerInfo& o = layers_[others[i]];
        if (top && o.layer <= mine && o.transientFor != w) return false;
        if (!top && o.layer >= mine) return false;
    }
    return true;
}

void WindowPlacer::Place(xcb_window_t w, std::uintptr_t insertAfter, int x, int y, int cx, int cy,
                         unsigned flags) {
    model_.Sync();
    const bool tracked = w == model_.Foreground();
    const WindowInfo wi = model_.Info(w);
    if (!wi.rectKnown) return;  // no such window
    const KeeperAtoms& a = model_.Atoms();
    const bool keepSize = flags & 0x0001;
    const int outerW = keepSize ? wi.right - wi.left : cx;
    const int outerH = keepSize ? wi.bottom - wi.top : cy;
    const auto now = Clock::now();
    const uint64_t g = tracked ? model_.Generation() : 0;

    const bool moves = x != wi.left || y != wi.top || outerW != wi.right - wi.left ||
                       outerH != wi.bottom - wi.top;
    const bool waiting = pending_.valid && pending_.window == w && now - pending_.since < kPendingMs;
    if (moves && !waiting && !InFlight(sentGeometry_, w, g, now)) {
        const bool maximised = wi.maxVert || wi.maxHorz;
        if (maximised && model_.Support().state) {
            // The window manager keeps a maximised window in place: lift the
            // state first. Lifting restores the old size, so the move that
            // follows names the size even when it keeps it.
            xcbutil::SendToRoot(conn_, root_, w, a.state, kStateRemove,
                                wi.maxVert ? a.maxVert : 0, wi.maxHorz ? a.maxHorz : 0,
                                kSourcePager, 0);
            if (tracked) {
                pending_ = Pending{};
                pending_.valid = true;
                pending_.window = w;
                pending_.x = x, pending_.y = y, pending_.w = outerW, pending_.h = outerH;
                pending_.since = now;
            } else {
                SendMoveResize(w, wi, x, y, outerW, outerH, true);
            }
        } else {
            SendMoveResize(w, wi, x, y, outerW, outerH, !keepSize);
        }
        sentGeometry_ = {true, w, x, y, outerW, outerH, g, now};
    }

    if (insertAfter == 0 || insertAfter == 1) {
        const bool top = insertAfter == 0;
        const int end = top ? 0 : 1;
        const bool held = InFlight(sentStack_, w, stackGen_, now) && sentStack_.x == end;
        if (!held && !AtStackEnd(w, top)) {
            const uint32_t detail = top ? kStackAbove : kStackBelow;
            if (model_.Support().restack) {
                xcbutil::SendToRoot(conn_, root_, w, a.restack, kSourcePager, XCB_NONE,
                                    detail, 0, 0);
            } else {
                const uint32_t mode = top ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
                xcb_discard_reply(
                    conn_,
                    xcb_configure_window_checked(conn_, w, XCB_CONFIG_WINDOW_STACK_MODE, &mode)
                        .sequence);
            }
            sentStack_ = {true, w, end, 0, 0, 0, stackGen_, now};
        }
    }
    xcb_flush(conn_);
}

}  // namespace zem
