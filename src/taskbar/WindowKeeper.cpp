#include "taskbar/MainForm.h"

namespace zem {

void MainForm::KeeperTick() {}

void MainForm::WireKeeper() {
    AlwaysTopSwitch.on.Click = [this] {
        if (AlwaysTopSwitch.Value() == 0) AlwaysTopTime.SetEnabled(false);
        if (AlwaysTopSwitch.Value() == 1) AlwaysTopTime.SetEnabled(true);
    };
    AlwaysTopTime.on.Timer = [this] { KeeperTick(); };
}

}  // namespace zem
