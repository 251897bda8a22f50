#include "taskbar/KeeperDecision.h"

#include "platform/Rounding.h"
#include "taskbar/BarSide.h"

#include <cmath>
#include <limits>

namespace zem {

namespace {
// The bottom bar's test line, in twips below the bar's top (the top bar's
// line is kBelowTopBar), and the frame of a maximised window that is wider
// than the screen, in pixels.
constexpr double kBottomTest = 15;
constexpr int kFrameX = 1;
constexpr int kFrameY = 26;

// A pixel position or size, rounded half to even; clamped to the int range.
int Pixels(double value) {
    if (std::isnan(value)) return 0;
    if (const auto r = RoundHalfEven(value)) return *r;
    return value > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}
}  // namespace


std::optional<KeeperPlacement> DecideKeeperPlacement(const KeeperInput& in) {
    const double T = in.barTop;
    const double L = T + kBottomTest;
    const double U = T + kBelowTopBar;
    const double SW = in.screenWidth / in.twipsPerPixelX;  // not rounded
    const int W = in.right - in.left;

    if (in.foreground == in.bar) return std::nullopt;
    // No foreground window: a placement of handle 0 could only fail.
    if (in.foreground == 0) return std::nullopt;
    // At least as wide as the screen and not maximised: left alone.
    if (!(SW > W || in.zoomed)) return std::nullopt;

    if (SW < W) {
        // Maximised and wider than the screen: a fixed frame under the top
        // of the screen, sent to the bottom, wherever the bar is.
        const double SH = in.screenHeight / in.twipsPerPixelY;
        return KeeperPlacement{in.foreground, kInsertBottom, kFrameX, kFrameY,
                               Pixels(SW - kFrameX), Pixels(SH - kFrameY),
                               kNoActivate};
    }

    // The bar's top is read once: the rules below exclude each other, and
    // placing another window never moves the bar.
    const double tppY = in.twipsPerPixelY;
    const BarSide side = BarSideOf(T);
    if (side == BarSide::Bottom && in.bottom > L / tppY) {
        // Bottom edge onto the bar's top edge, size and x kept.
        return KeeperPlacement{in.foreground, kInsertTop, in.left,
                               Pixels(T / tppY - in.bottom + in.top), 0, 0,
                               kNoSize | kNoActivate};
    }
    if (side == BarSide::Top && in.top < U / tppY) {
        // Top edge onto the line 380 twips below the bar's top.
        return KeeperPlacement{in.foreground, kInsertTop, in.left, Pixels(U / tppY), 0, 0,
                               kNoSize | kNoActivate};
    }
    return std::nullopt;
}

}  // namespace zem
