// Shutting: the shutdown countdown. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class Shutting : public Form {
public:
    explicit Shutting(FormRegistry& forms) : Form(forms, "Shutting") {}
};

}  // namespace zem
