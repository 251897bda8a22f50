// The clock and the date on the bar.
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
const char kDateTimeSettings[] = "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl";
}

void MainForm::WireClock() {
    ClockTimer.on.Timer = [this] {
        // Written on every tick, also when the text is the same.
        Clock.SetCaption(Sys().clock->TimeText());
        // A shown date follows the day, so the bar never shows yesterday;
        // a hidden one stays hidden.
        if (!Dater.Caption().isEmpty()) {
            const QString today = Sys().clock->DateText();
            if (Dater.Caption() != today) Dater.SetCaption(today);
        }
    };

    Clock.on.Click = [this] { CloseMenus(Forms()); };
    Dater.on.Click = [this] {
        CloseMenus(Forms());
        if (Dater.Caption().isEmpty()) {
            Dater.SetCaption(Sys().clock->DateText());
            return;
        }
        // Hides only a caption that is today's date, compared exactly.
        if (Sys().clock->DateText() == Dater.Caption()) Dater.SetCaption(QString());
    };

    // No trap: a failure to start goes to the runtime, which shows the
    // launcher's description and lets the shell go on.
    auto openDateTimeSettings = [this] {
        Sys().launcher->RunCommandLine(kDateTimeSettings, 2);
    };
    Clock.on.DblClick = openDateTimeSettings;
    Dater.on.DblClick = openDateTimeSettings;
}

}  // namespace zem
