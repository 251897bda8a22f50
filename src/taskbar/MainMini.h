// MainMini: the mini window. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class MainMini : public Form {
public:
    explicit MainMini(FormRegistry& forms) : Form(forms, "MainMini") {}
};

}  // namespace zem
