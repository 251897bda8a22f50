// ShortcutMain: the programs submenu. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class ShortcutMain : public Form {
public:
    explicit ShortcutMain(FormRegistry& forms) : Form(forms, "ShortcutMain") {
        // A submenu beside the start menu: borderless, above other windows,
        // not in the task list.
        SetBorderStyle(BorderStyle::None);
        SetRole(WindowRole::Popup);
        SetClientSize(2715, 6255);
        SetBackColor(0x00FFC0C0);
    }
};

}  // namespace zem
