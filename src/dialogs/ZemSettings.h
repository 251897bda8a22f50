// ZemSettings: the settings dialog. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class ZemSettings : public Form {
public:
    explicit ZemSettings(FormRegistry& forms) : Form(forms, "ZemSettings") {}
};

}  // namespace zem
