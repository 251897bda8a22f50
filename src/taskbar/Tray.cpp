// MainForm's tray area: the status icons of other programs, at the bar's
// right end in the room the bar's own controls leave free; the task list
// takes the room between the date and the tray. The platform hosts the
// icons in TrayArea and tells how many there are; the area is sized to them
// and kept against the bar's right edge, or the screen's where the bar
// reaches past it.
#include "taskbar/MainForm.h"

#include "core/basRegistry.h"

#include <algorithm>

namespace zem {

namespace {
// The tray is on unless the hive's Tray value is the number 0.
bool TrayWanted(Registry& registry) {
    const SettingValue v = GetRegistryValue(registry, HKEY_LOCAL_MACHINE, kSettingsKey, "Tray");
    return !(v.IsInteger() && v.Integer() == 0);
}
}  // namespace

void MainForm::ShowTray() {
    TrayArea.SetVisible(false);
    if (!Sys().tray || !Sys().registry || !TrayWanted(*Sys().registry)) return;
    // One square slot per icon, as high as the bar's inside.
    const int slot = ToPixelsY(345);
    trayHosted_ = Sys().tray->Host(TrayArea.Widget(), slot,
                                   [this](int count) { TrayArea_CountChanged(count); });
    PlaceTray();
}

void MainForm::TrayArea_CountChanged(int count) {
    trayIcons_ = count;
    PlaceTray();
}

int MainForm::TrayWidthPx() const { return trayHosted_ && trayIcons_ > 0 ? trayIcons_ * ToPixelsY(345) : 0; }

// The tray at the right end, then the task list in the room left of it.
void MainForm::PlaceTray() {
    PlaceTrayArea();
    if (TaskList.Visible()) PlaceTaskList();
}

void MainForm::PlaceTrayArea() {
    if (!trayHosted_ || trayIcons_ == 0) {
        TrayArea.SetVisible(false);
        return;
    }
    const float width = ToTwipsX(trayIcons_ * ToPixelsY(345));
    // The bar's right edge, or the screen's where the bar reaches past it
    // (in the bar's inside, within its border); never left of the date.
    float right = ScaleWidth();
    const float border = std::max(0.0f, (Width() - ScaleWidth()) / 2);
    if (Sys().screen) right = std::min(right, float(Sys().screen->Width()) - std::max(0.0f, Left()) - border);
    const float left = std::max(12120.0f + 1095.0f, right - width);
    TrayArea.Move(left, 0, width, 345);
    TrayArea.SetVisible(true);
}

MainForm::~MainForm() {
    if (trayHosted_ && Sys().tray) Sys().tray->Unhost();
}

}  // namespace zem
