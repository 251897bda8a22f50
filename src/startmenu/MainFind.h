// MainFind: the find window; never shown, unloading it does nothing. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class MainFind : public Form {
public:
    explicit MainFind(FormRegistry& forms) : Form(forms, "MainFind") {}
};

}  // namespace zem
