// QuickDesktop: the desktop window. Its controls and behaviour come with their own work;
// until then it is an empty form that can be shown, placed and unloaded.
#pragma once

#include "platform/Controls.h"

namespace zem {

class QuickDesktop : public Form {
public:
    explicit QuickDesktop(FormRegistry& forms) : Form(forms, "QuickDesktop") {}
};

}  // namespace zem
