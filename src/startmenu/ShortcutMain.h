// ShortcutMain: the programs submenu. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class ShortcutMain : public Form {
public:
    explicit ShortcutMain(FormRegistry& forms) : Form(forms, "ShortcutMain") {}
};

}  // namespace zem
