#include "startmenu/SettingMain.h"

#include "dialogs/ZemSettings.h"
#include "startmenu/MainMenu.h"
#include "startmenu/MenuKeys.h"
#include "taskbar/MenuState.h"
#include "ui/Artwork.h"

namespace zem {

SettingMain::SettingMain(FormRegistry& forms) : Form(forms, "SettingMain") {
    // A submenu beside the start menu: borderless, above other windows, not
    // in the task list; the default back colour.
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Popup);
    SetClientSize(2175, 735);

    // Pictures of 150 x 25 pixels, 75 twips wider than the form.
    Set1.Move(0, 0, 2250, 375);
    Set1.SetPicture(Artwork::Render("settings_control", 150, 25));
    Set2.Move(0, 360, 2250, 375);
    Set2.SetPicture(Artwork::Render("settings_zembrel", 150, 25));

    Set1.on.Click = Handler(this, &SettingMain::Set1_Click);
    Set2.on.Click = Handler(this, &SettingMain::Set2_Click);

    KeyHighlight.SetBorderColor(0x8000000D);  // the selection colour
    KeyHighlight.SetBorderWidth(2);
    KeyHighlight.SetVisible(false);
    SetKeyPreview(true);
    on.KeyDown = Handler(this, &SettingMain::Form_KeyDown);
}

void SettingMain::TakeKeyboard() {
    if (Sys().windows) Sys().windows->TakeFocus(Window());
    ShowKeyHighlight(0);
}

void SettingMain::ShowKeyHighlight(int row) {
    keyRow_ = row;
    KeyHighlight.Move(0, row == 0 ? 0 : 360, 2175, 375);
    KeyHighlight.SetVisible(true);
}

void SettingMain::Form_KeyDown(int& keyCode, int /*shift*/) {
    const MenuKey key = MenuKeyOf(keyCode);
    switch (key) {
    case MenuKey::Up:
    case MenuKey::Down:
    case MenuKey::Home:
    case MenuKey::End: ShowKeyHighlight(NextRow(keyRow_, key, 2)); break;
    case MenuKey::Activate:
        if (keyRow_ == 0) Set1_Click();
        if (keyRow_ == 1) Set2_Click();
        break;
    case MenuKey::Left:
    case MenuKey::Escape: Forms().Get<MainMenu>().StepBack(); break;
    case MenuKey::Right:
    case MenuKey::None: return;
    }
    keyCode = 0;
}

void SettingMain::Set1_Click() {
    CloseMenus(Forms());
    ResumeNext([this] {
        Sys().messages->Show(
            "Sorry, direct access to Control Panel will be in the next version. You can go to "
            "Control Panel from Explorer.",
            vbInformation);
    });
    // The file manager in its place; a failure to start it is ignored.
    ResumeNext([this] { Sys().launcher->RunCommandLine("explorer.exe", 1); });
}

void SettingMain::Set2_Click() {
    CloseMenus(Forms());
    Forms().Get<ZemSettings>().Show();
}

}  // namespace zem
