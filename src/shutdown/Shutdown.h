// Shutdown: the shutdown dialog. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class Shutdown : public Form {
public:
    explicit Shutdown(FormRegistry& forms) : Form(forms, "Shutdown") {}
};

}  // namespace zem
