// Placement of another program's window for the window keeper, through the
// window manager (EWMH): a maximised window has its state lifted first and is
// moved once the state is gone; the move is _NET_MOVERESIZE_WINDOW (a
// configure request without EWMH); restacking is _NET_RESTACK_WINDOW.
//
// A placement that would change nothing (same outer rectangle, already at the
// requested end of the stacking order) is not sent. After a request, further
// ones for the same window are held back until an event shows its effect
// (the model's generation moves) or kRetryMs pass: a window that refuses, or
// moves itself back, is placed again without flooding the window manager.
#pragma once

#include "platform/linux/ForegroundWindowModel.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zem {

class WindowPlacer {
public:
    using Clock = ForegroundWindowModel::Clock;
    // How long an identical placement is held back when no event shows it
    // took effect, and how long a placement of a maximised window waits for
    // the state to go.
    static constexpr auto kRetryMs = std::chrono::milliseconds(100);
    static constexpr auto kPendingMs = std::chrono::milliseconds(1000);

    // Places windows of the model's session.
    WindowPlacer(X11Session& x, ForegroundWindowModel& model);
    WindowPlacer(const WindowPlacer&) = delete;
    WindowPlacer& operator=(const WindowPlacer&) = delete;

    // SetWindowPos semantics: insertAfter 0 top, 1 bottom, anything else
    // keeps the stacking; flags SWP_NOSIZE 0x1 (SWP_NOACTIVATE is implied).
    void Place(xcb_window_t w, std::uintptr_t insertAfter, int x, int y, int cx, int cy,
               unsigned flags);

    // The first time after now when a request held back may have to be
    // sent again (its hold-back ends, or a pending move gives up); max()
    // when nothing waits.
    Clock::time_point NextRetry(Clock::time_point now) const;

private:
    // The last placement sent, to hold back identical repeats.
    struct SentPart {
        bool valid = false;
        xcb_window_t window = 0;
        int x = 0, y = 0, w = 0, h = 0;  // geometry, or the stacking end in x
        uint64_t gen = 0;                // the model's generation when sent
        Clock::time_point when;
    };
    struct Pending {
        bool valid = false;
        xcb_window_t window = 0;
        int x = 0, y = 0, w = 0, h = 0;  // the outer rectangle wanted
        Clock::time_point since;
        bool sent = false;
        uint32_t frame[3] = {0, 0, 0};  // frame sizes the last move was worked out with
    };
    // Stacking layers, in the order EWMH window managers keep them.
    enum Layer { kLayerDesktop, kLayerBelow, kLayerNormal, kLayerAbove, kLayerFullscreen };
    struct LayerInfo {
        int layer = kLayerNormal;
        xcb_window_t transientFor = 0;
    };

    static bool InFlight(const SentPart& last, xcb_window_t w, uint64_t g, Clock::time_point now);
    void SendMoveResize(xcb_window_t w, const WindowInfo& wi, int x, int y, int outerW, int outerH,
                        bool sendSize);
    void SendPending();
    void ReadStacking();
    void ReadLayers(const std::vector<xcb_window_t>& windows);
    bool AtStackEnd(xcb_window_t w, bool top);

    ForegroundWindowModel& model_;
    xcb_connection_t* conn_;
    xcb_window_t root_;
    SentPart sentGeometry_, sentStack_;
    Pending pending_;

    // The stacking order, bottom to top, and the layers of windows in it.
    uint64_t stackReadAt_ = ~uint64_t(0);  // the model's stacking events when read
    uint64_t stackGen_ = 0;                // counts changes of the order seen
    std::vector<xcb_window_t> stacking_;
    xcb_window_t layersFor_ = 0;  // the foreground window the layers were read with
    std::unordered_map<xcb_window_t, LayerInfo> layers_;
};

}  // namespace zem
