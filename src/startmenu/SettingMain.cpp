#include "startmenu/SettingMain.h"

#include "dialogs/ZemSettings.h"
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
