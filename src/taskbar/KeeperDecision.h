// The window keeper's decision for one tick: from the bar's top, the screen's
// metrics and the foreground window, at most one placement request. Pure:
// no window system, no state between calls.
#pragma once

#include <cstdint>
#include <optional>

namespace zem {

// Insert-after handles and flags of a placement, as SetWindowPos takes them.
constexpr std::uintptr_t kInsertTop = 0;
constexpr std::uintptr_t kInsertBottom = 1;
constexpr unsigned kNoSize = 0x0001;
constexpr unsigned kNoActivate = 0x0010;

struct KeeperInput {
    double barTop = 0;          // T: the bar's Top, twips
    double screenWidth = 0;     // twips
    double screenHeight = 0;    // twips
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    std::uintptr_t foreground = 0;  // 0: no foreground window
    // The foreground window's outer rectangle in the forms' pixels (those of
    // the twips) from the screen's corner; all zeros when it could not be read.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool zoomed = false;
    std::uintptr_t bar = 0;  // the bar's own window
};

struct KeeperPlacement {
    std::uintptr_t window = 0;
    std::uintptr_t insertAfter = kInsertTop;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned flags = 0;
    bool operator==(const KeeperPlacement&) const = default;
};

// Rounds to the nearest whole number, a value exactly halfway to the even
// neighbour; clamped to the int range.
int RoundHalfEven(double value);

std::optional<KeeperPlacement> DecideKeeperPlacement(const KeeperInput& in);

}  // namespace zem
