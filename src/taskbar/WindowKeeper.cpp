// The window keeper: while AlwaysTopSwitch is checked, AlwaysTopTime keeps
// the foreground window clear of the bar. Its 1 ms ticks run only when an
// input of the decision can have changed (the platform wakes the timer), so
// an idle shell sleeps; every decision is the one a 1 ms tick would make. The
// decision is KeeperDecision's; this file only gathers its inputs and hands
// the request, if any, to the platform.
#include "taskbar/KeeperDecision.h"
#include "taskbar/MainForm.h"

namespace zem {

void MainForm::AlwaysTopTime_Timer() {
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

// Only 0 and 1 occur (no code sets the switch); any other value leaves the
// timer as it is. The click does not close the menus.
void MainForm::AlwaysTopSwitch_Click() {
    if (AlwaysTopSwitch.Value() == 0) AlwaysTopTime.SetEnabled(false);
    if (AlwaysTopSwitch.Value() == 1) AlwaysTopTime.SetEnabled(true);
}

// No hover rule here: an open menu stays open.
void MainForm::AlwaysTopSwitch_MouseMove(int, int, float, float) {
    const int v = AlwaysTopSwitch.Value();
    if (v == 0) FileName.SetText("Always on top OFF");
    if (v == 1) FileName.SetText("Always on top ON");
}

}  // namespace zem
