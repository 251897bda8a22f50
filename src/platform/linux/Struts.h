// The bar reserves its strip of the screen: a dock window of the shell near
// the top or the bottom edge of the primary monitor gets
// _NET_WM_STRUT_PARTIAL (and the older _NET_WM_STRUT) for that edge, over
// the part of its width that lies on the monitor, so that maximised windows
// stop at the bar. Near means closer to the edge than the bar's own height:
// the strip then runs from the edge through the bar's far side, so a bar a
// few pixels short of the edge still keeps windows off itself. The values
// follow the window as it moves, shows and hides and as monitors change; a
// hidden dock, or one away from both edges, reserves nothing. An edge of the
// monitor that is not an edge of the whole X screen (a monitor below or above
// another) cannot be reserved by a strut without covering the other monitor,
// so it is not.
//
// Everything here is in root (device) pixels, whatever scale Qt draws at:
// the bar's rectangle is read from the X server, the monitor's from RandR.
#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zem {

class X11Session;

// left, right, top, bottom, left_start_y, left_end_y, right_start_y,
// right_end_y, top_start_x, top_end_x, bottom_start_x, bottom_end_x
using StrutPartial = std::array<std::uint32_t, 12>;

// The strut of a bar with the outer rectangle bar, on monitor, within the
// whole X screen root (all in root pixels); nothing when it reserves none.
// A bar near both edges (one taller than half the monitor) reserves the
// nearer one, the top when they are as near.
std::optional<StrutPartial> BarStrut(const QRect& bar, const QRect& monitor, const QRect& root);

class BarStruts {
public:
    // Watches the shell's dock windows through the session's events; does
    // nothing without X.
    explicit BarStruts(X11Session& x);
    ~BarStruts();
    // The atoms it interns, to ask for ahead.
    static std::vector<std::string> AtomNames();
    BarStruts(const BarStruts&) = delete;
    BarStruts& operator=(const BarStruts&) = delete;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
