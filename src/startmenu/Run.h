// Run: the run dialog. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class Run : public Form {
public:
    explicit Run(FormRegistry& forms) : Form(forms, "Run") {}
};

}  // namespace zem
