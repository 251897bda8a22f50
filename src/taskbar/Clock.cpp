// The clock and the date on the bar.
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
// Opened minimised (window style 2) by a double click on either label.
const char kDateTimeSettings[] = "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl";
}  // namespace

void MainForm::ClockTimer_Timer() {
    // Written on every tick, also when the text is the same.
    Clock.SetCaption(Sys().clock->TimeText());
    // A shown date follows the day, so the bar never shows yesterday; a
    // hidden one stays hidden.
    if (!Dater.Caption().isEmpty()) {
        const QString today = Sys().clock->DateText();
        if (Dater.Caption() != today) Dater.SetCaption(today);
    }
}

void MainForm::Clock_Click() { CloseMenus(Forms()); }

void MainForm::Clock_DblClick() { OpenDateTimeSettings(); }

void MainForm::Clock_MouseMove(int, int, float, float) { HoverHint(QString()); }

// Hides the date, or shows today's when it is hidden.
void MainForm::Dater_Click() {
    CloseMenus(Forms());
    if (Dater.Caption().isEmpty()) {
        Dater.SetCaption(Sys().clock->DateText());
        return;
    }
    // Hides only a caption that is today's date, compared exactly.
    if (Sys().clock->DateText() == Dater.Caption()) Dater.SetCaption(QString());
}

void MainForm::Dater_DblClick() { OpenDateTimeSettings(); }

void MainForm::Dater_MouseMove(int, int, float, float) { HoverHint(QString()); }

// No trap: a failure to start goes to the runtime, which shows the
// launcher's description and lets the shell go on. The menus stay as they are.
void MainForm::OpenDateTimeSettings() { Sys().launcher->RunCommandLine(kDateTimeSettings, 2); }

}  // namespace zem
