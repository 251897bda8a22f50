#include "taskbar/MainForm.h"

namespace zem {

void MainForm::WireClock() {
    ClockTimer.on.Timer = [this] { Clock.SetCaption(Sys().clock->TimeText()); };
}

}  // namespace zem
