// The start button, the hover switch and the menu state shared by all forms.
#include "startmenu/MainMenu.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

void CloseMenus(FormRegistry& forms) {
    forms.Get<ShortcutMain>().Hide();
    forms.Get<SettingMain>().Hide();
    forms.Get<MainMenu>().Hide();
    forms.Get<MainForm>().StartButCheck.SetValue(0);
    forms.Get<MainMenu>().ShortCutShow.SetValue(0);
    forms.Get<MainMenu>().SettingMainShow.SetValue(0);
}

void HoverCloseMenus(FormRegistry& forms) {
    if (forms.Get<MainForm>().MMEasySwitch.Value() == 2) CloseMenus(forms);
}

void MainForm::OpenStartMenu() {
    MainMenu& menu = Forms().Get<MainMenu>();
    // Only the bar's top against 3000 twips decides; at exactly 3000 the
    // menu stays where it was.
    if (Top() > 3000) menu.Move(Left() + 20, Top() - 3600);
    if (Top() < 3000) menu.Move(Left() + 20, Top() + 380);
    // Above the bar the items are reversed so that Shutdown lies next to
    // it. Nothing sets them back: a new MainMenu starts in design order.
    if (Top() > 3000) {
        menu.MenuShut.SetTop(3000);
        menu.MenuRun.SetTop(2400);
        menu.MenuHelp.SetTop(1800);
        menu.MenuSet.SetTop(1200);
        menu.MenuFind.SetTop(600);
        menu.MenuProg.SetTop(0);
    }
    // The change raises the switch's Click, which closes the menus before
    // this one is shown.
    if (MMEasySwitch.Value() == 1) MMEasySwitch.SetValue(2);
    FileName.SetText(QString());
    menu.Show();
    StartButCheck.SetValue(1);
}

void MainForm::WireMenuControl() {
    MMEasySwitch.on.Click = [this] { CloseMenus(Forms()); };

    // The press effect: 10 twips right and down while a button is held.
    StartButton.on.MouseDown = [this](int, int, float, float) {
        StartButton.SetLeft(StartButton.Left() + 10);
        StartButton.SetTop(StartButton.Top() + 10);
    };
    StartButton.on.MouseUp = [this](int, int, float, float) {
        StartButton.SetLeft(StartButton.Left() - 10);
        StartButton.SetTop(StartButton.Top() - 10);
    };
    StartButton.on.MouseMove = [this](int, int, float, float) {
        if (MMEasySwitch.Value() == 1) OpenStartMenu();
        FileName.SetText(QString());
    };
    StartButton.on.Click = [this] {
        Refresh();
        if (StartButCheck.Value() == 0) {
            OpenStartMenu();
        } else if (StartButCheck.Value() == 1) {
            CloseMenus(Forms());
        }
        // A menu opened by hovering is never left open by a click.
        if (MMEasySwitch.Value() == 2) CloseMenus(Forms());
    };
}

}  // namespace zem
