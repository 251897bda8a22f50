#include "startmenu/MainMenu.h"

namespace zem {

MainMenu::MainMenu(FormRegistry& forms) : Form(forms, "MainMenu") {
    SetBorderStyle(BorderStyle::None);
    SetRole(WindowRole::Popup);
    SetClientSize(2895, 3615);
    ShortCutShow.SetVisible(false);
    SettingMainShow.SetVisible(false);
}

}  // namespace zem
