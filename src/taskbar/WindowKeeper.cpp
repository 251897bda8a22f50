// The window keeper: while AlwaysTopSwitch is checked, AlwaysTopTime ticks
// every millisecond and keeps the foreground window clear of the bar. The
// decision is KeeperDecision's; this file only gathers its inputs and hands
// the request, if any, to the platform. The hover hint of the switch lives
// with the other hints in MainForm.cpp.
#include "taskbar/KeeperDecision.h"
#include "taskbar/MainForm.h"

namespace zem {

void MainForm::KeeperTick() {
    Windows* windows = Sys().windows;
    Screen* screen = Sys().screen;
    if (!windows || !screen) return;

    KeeperInput in;
    in.barTop = Top();
    in.screenWidth = screen->Width();
    in.screenHeight = screen->Height();
    in.twipsPerPixelX = screen->TwipsPerPixelX();
    in.twipsPerPixelY = screen->TwipsPerPixelY();
    in.foreground = windows->ForegroundWindow();
    if (in.foreground != 0) {
        if (!windows->WindowRect(in.foreground, &in.left, &in.top, &in.right, &in.bottom))
            in.left = in.top = in.right = in.bottom = 0;
        in.zoomed = windows->IsZoomed(in.foreground);
    }
    in.bar = windows->NativeHandle(Window());

    if (const auto p = DecideKeeperPlacement(in))
        windows->SetWindowPos(p->window, p->insertAfter, p->x, p->y, p->cx, p->cy, p->flags);
}

void MainForm::WireKeeper() {
    // Only 0 and 1 occur (no code sets the switch); any other value leaves
    // the timer as it is. The click does not close the menus.
    AlwaysTopSwitch.on.Click = [this] {
        if (AlwaysTopSwitch.Value() == 0) AlwaysTopTime.SetEnabled(false);
        if (AlwaysTopSwitch.Value() == 1) AlwaysTopTime.SetEnabled(true);
    };
    AlwaysTopTime.on.Timer = [this] { KeeperTick(); };
    AlwaysTopTime.WakeOn(Sys().windows);  // ticks only after a change it can see
}

}  // namespace zem
