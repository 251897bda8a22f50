// SettingMain: the settings submenu. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class SettingMain : public Form {
public:
    explicit SettingMain(FormRegistry& forms) : Form(forms, "SettingMain") {}
};

}  // namespace zem
