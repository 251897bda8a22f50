// Mini mode (collapsing the bar to the mini window) and the desktop switch.
#include "taskbar/MainForm.h"

#include "desktop/QuickDesktop.h"
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "shutdown/Shutdown.h"
#include "shutdown/Shutting.h"
#include "startmenu/MainFind.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/Collapse.h"
#include "taskbar/MainMini.h"
#include "taskbar/MenuState.h"

namespace zem {

void CollapseShell(FormRegistry& forms, CollapseFrom from) {
    forms.Unload<MainMenu>();
    forms.Unload<QuickDesktop>();
    forms.Unload<About>();
    forms.Unload<Run>();
    forms.Unload<ZemSettings>();
    forms.Unload<MainFind>();
    forms.Unload<SettingMain>();
    forms.Unload<Shutdown>();
    forms.Unload<Shutting>();
    if (from == CollapseFrom::Bar) forms.Unload<ShortcutMain>();
    // The first reference creates the mini window, still hidden.
    forms.Get<MainMini>().SetLeft(0);
    forms.Get<MainMini>().SetTop(forms.Get<MainForm>().Top());
    // The bar stays valid until the handler that collapses it returns.
    forms.Unload<MainForm>();
    forms.Get<MainMini>().Show();
}

// Closes every window of the shell, the bar included, and leaves only the
// mini window at the left edge, at the bar's height.
void MainForm::CollapseToMini() { CollapseShell(Forms(), CollapseFrom::Bar); }

// The desktop window's unload sets the switch back to 0, which runs this
// handler once more; the second unload then does nothing.
void MainForm::DesktopSwitch_Click() {
    CloseMenus(Forms());
    if (DesktopSwitch.Value() == 1) {
        QuickDesktop& desktop = Forms().Get<QuickDesktop>();
        desktop.Show();
        // Shown from the bar, it has the keys (the bar takes none).
        if (Sys().windows) Sys().windows->TakeFocus(desktop.Window());
        FileName.SetText("Desktop ON");
    }
    if (DesktopSwitch.Value() == 0) {
        Forms().Unload<QuickDesktop>();
        FileName.SetText("Desktop OFF");
    }
}

// The value is read after the hover rule.
void MainForm::DesktopSwitch_MouseMove(int, int, float, float) {
    HoverRule();
    const int v = DesktopSwitch.Value();
    if (v == 1) FileName.SetText("Desktop ON");
    if (v == 0) FileName.SetText("Desktop OFF");
}

}  // namespace zem
