// MainMenu: the start menu panel. Only its two hidden flags exist so far;
// the items and their behaviour come with the start menu's own work.
#pragma once

#include "platform/Controls.h"

namespace zem {

class MainMenu : public Form {
public:
    explicit MainMenu(FormRegistry& forms);

    // Hidden flags: a submenu is shown.
    CheckBox ShortCutShow{*this, "ShortCutShow"};
    CheckBox SettingMainShow{*this, "SettingMainShow"};
};

}  // namespace zem
