// About: the about box. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class About : public Form {
public:
    explicit About(FormRegistry& forms) : Form(forms, "About") {}
};

}  // namespace zem
