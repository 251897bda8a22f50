// SettingMain: the settings submenu. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class SettingMain : public Form {
public:
    explicit SettingMain(FormRegistry& forms) : Form(forms, "SettingMain") {
        // A submenu beside the start menu: borderless, above other windows,
        // not in the task list.
        SetBorderStyle(BorderStyle::None);
        SetRole(WindowRole::Popup);
        SetClientSize(2175, 735);
    }
};

}  // namespace zem
