/*
 * Hides the menu forms and resets their shared flags, either at once or only while the hover
 * switch holds 2.
 */
#include "taskbar/MenuState.h"

#include "startmenu/MainMenu.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/MainForm.h"

namespace zem {

void CloseMenus(FormRegistry& forms) {
    forms.Get<ShortcutMain>().Hide();
    forms.Get<SettingMain>().Hide();
    forms.Get<MainMenu>().Hide();
    // With this flag at 0, the next StartButton_Click opens the menu again.
    forms.Get<MainForm>().StartButCheck.SetValue(0);
    forms.Get<MainMenu>().ShortCutShow.SetValue(0);
    forms.Get<MainMenu>().SettingMainShow.SetValue(0);
}

void HoverCloseMenus(FormRegistry& forms) {
    if (forms.Get<MainForm>().MMEasySwitch.Value() == 2) CloseMenus(forms);
}

}  // namespace zem
