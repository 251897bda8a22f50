// The window keeper's view of the foreground window on X11 (EWMH): which
// window it is, its outer rectangle and its maximised state, kept from X
// events so that a query costs no server round trip while nothing changes.
//
// The events it needs (the owner feeds every event of the session to
// HandleEvent; the model selects them itself):
//   - PropertyChangeMask on the root: _NET_ACTIVE_WINDOW, _NET_SUPPORTED and
//     _NET_CLIENT_LIST_STACKING;
//   - PropertyChangeMask and StructureNotifyMask on the active client window
//     (_NET_FRAME_EXTENTS, _NET_WM_STATE, ConfigureNotify, the window
//     manager's synthetic ConfigureNotify, reparenting, destruction);
//   - StructureNotifyMask on its frame (the top-level ancestor under the
//     root), whose ConfigureNotify tells when the window manager moved it.
// An event only marks a part of the model stale; the next query re-reads
// that part with a few pipelined requests. Without _NET_ACTIVE_WINDOW (no
// EWMH window manager) the focused top-level is polled every kFocusPollMs.
// The model is the session's source of the active window: each reading that
// finds another window named by _NET_ACTIVE_WINDOW is told to the session's
// listeners (X11Session::OnActiveWindowChanged).
#pragma once

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace zem {

// The atoms of the keeper's model and placement, interned in one round trip.
struct KeeperAtoms {
    xcb_atom_t active = 0, supported = 0, stacking = 0, extents = 0, state = 0, maxVert = 0,
               maxHorz = 0, above = 0, below = 0, fullscreen = 0, type = 0, typeDock = 0,
               typeDesktop = 0, moveResize = 0, restack = 0, wmState = 0;
    static KeeperAtoms Load(xcbutil::AtomCache& cache);
    static std::vector<std::string> Names();
};

// What the keeper needs of one window.
struct WindowInfo {
    bool rectKnown = false;
    int left = 0, top = 0, right = 0, bottom = 0;  // outer, root pixels
    int border = 0;                                // X border width
    uint32_t extents[4] = {0, 0, 0, 0};            // left, right, top, bottom
    bool maxVert = false, maxHorz = false;
};

// What the window manager supports (from _NET_SUPPORTED).
struct WmSupport {
    bool moveResize = false, restack = false, stacking = false, state = false;
};

class ForegroundWindowModel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kFocusPollMs = std::chrono::milliseconds(50);

    // isOwnWindow: whether a window is one of this process's own (its events
    // are selected by their owner; the model leaves their masks alone). The
    // session outlives the model.
    ForegroundWindowModel(X11Session& x, const KeeperAtoms& atoms,
                          std::function<bool(xcb_window_t)> isOwnWindow = {});
    ~ForegroundWindowModel();
    ForegroundWindowModel(const ForegroundWindowModel&) = delete;
    ForegroundWindowModel& operator=(const ForegroundWindowModel&) = delete;

    // One event of the connection; true when it made a part of the model stale.
    bool HandleEvent(const xcb_generic_event_t* ev);

    // Re-reads whatever events marked stale; nothing when nothing did.
    void Sync();
    // The window _NET_ACTIVE_WINDOW names (0: none, or no such property),
    // read again only when an event said it changed; the foreground
    // window's data follows at the next Sync.
    xcb_window_t NamedActive();
    // After Sync: the foreground window (0: none) and what is known of it.
    xcb_window_t Foreground() const { return client_; }
    const WindowInfo& ForegroundInfo() const { return info_; }
    // The foreground window's cached data, any other window's read now.
    WindowInfo Info(xcb_window_t w);
    // Rectangle, frame extents and maximised state of a window, read now in
    // one round trip.
    WindowInfo Query(xcb_window_t w);
    const WmSupport& Support() const { return support_; }

    // Counts events about the foreground window (and changes of it).
    uint64_t Generation() const { return gen_; }
    // Counts changes of the stacking order announced by the window manager.
    uint64_t StackingEvents() const { return stackEvents_; }
    // True while the focus is polled: the window manager was found to
    // publish no _NET_ACTIVE_WINDOW.
    bool PollsFocus() const { return activeRead_ && !ewmhActive_; }

    // Runs after the foreground window's data was read again (the placer
    // finishes a pending placement there).
    void SetAfterRead(std::function<void()> f) { afterRead_ = std::move(f); }

    xcb_connection_t* Connection() const { return conn_; }
    xcb_window_t Root() const { return root_; }
    const KeeperAtoms& Atoms() const { return a_; }

private:
    bool Watched(xcb_window_t w) const { return client_ && (w == client_ || (frame_ && w == frame_)); }
    void ReadSupport();
    void ReadActive();
    void TellActive();
    xcb_window_t FocusedTopLevel();
    void Watch(xcb_window_t w);
    void Unwatch();
    xcb_window_t FrameOf(xcb_window_t w);
    void ReadInfo();

    X11Session& x_;
    xcb_connection_t* conn_;
    xcb_window_t root_;
    KeeperAtoms a_;
    std::function<bool(xcb_window_t)> isOwn_;
    std::function<void()> afterRead_;

    bool supportDirty_ = true;
    WmSupport support_;

    bool activeDirty_ = true;
    bool rewatch_ = false;
    bool ewmhActive_ = false;
    bool activeRead_ = false;  // the active window has been read once
    Clock::time_point lastFocusPoll_;
    xcb_window_t active_ = 0;  // as last read
    xcb_window_t told_ = 0;    // the last one told to the session
    xcb_window_t client_ = 0;  // the one watched
    xcb_window_t frame_ = 0;  // 0: the client is a child of the root
    bool clientOwn_ = false;
    uint32_t clientMaskBefore_ = 0, frameMaskBefore_ = 0;
    bool infoDirty_ = false;
    uint64_t gen_ = 0;
    uint64_t stackEvents_ = 0;
    WindowInfo info_;
};

}  // namespace zem
