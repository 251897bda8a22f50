// The bar side rule, shared by every form placed against the bar: with the
// bar's top below 3000 twips the bar sits at the top of the screen and menus,
// dialogs and the desktop window open below it; above 3000 it sits at the
// bottom and they open above it; at exactly 3000 nothing is moved.
#pragma once

namespace zem {

enum class BarSide { Top, Bottom, Neither };

constexpr float kBarSideLine = 3000;

// Takes the bar's Top as written (a float), or the keeper's double of it.
constexpr BarSide BarSideOf(double barTop) {
    return barTop < kBarSideLine   ? BarSide::Top
           : barTop > kBarSideLine ? BarSide::Bottom
                                   : BarSide::Neither;
}

// The line 380 twips below a top bar's top, where windows opened below the
// bar start (the start menu, the run dialog) and where the keeper pushes
// windows down to.
constexpr float kBelowTopBar = 380;

// Places a window opened beside the bar: `below` twips under a top bar's
// top, `above` twips over a bottom bar's top, at the given left; on the side
// line it is not moved. Window is anything with Move(left, top).
template <class Window>
void PlaceBesideBar(Window& window, float left, float barTop, float below, float above) {
    switch (BarSideOf(barTop)) {
    case BarSide::Top:
        window.Move(left, barTop + below);
        break;
    case BarSide::Bottom:
        window.Move(left, barTop - above);
        break;
    case BarSide::Neither:
        break;
    }
}

}  // namespace zem
