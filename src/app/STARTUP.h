// STARTUP: the start-up window. Never shown; its load step brings the
// taskbar up and then closes it.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class STARTUP : public Form {
public:
    explicit STARTUP(FormRegistry& forms);

    // Hidden: the name of the setting ApplyStoredSetting applies.
    TextBox RegReadText{*this, "RegReadText"};
    Label StartupText{*this, "StartupText", "              Starting up..."};

protected:
    // The start-up sequence.
    void Load() override;

private:
    // Applies the setting named in RegReadText ("Position").
    void ApplyStoredSetting();
};

}  // namespace zem
