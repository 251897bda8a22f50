// Shutting: the countdown strip in the middle of the screen. Every load saves
// the shell's settings (Autorun, StartEasy, Position); for a timed shutdown
// the shutdown dialog sets the number to 10 and starts ShutTimer, which
// counts down once a second and runs the shutdown command at 0. A click on
// the strip aborts, and ShutStop brings the bar back a second later.
#pragma once

#include "runtime/Controls.h"

namespace zem {

// Stores the three settings of the live state (Autorun, StartEasy,
// Position), reading each back; throws zem::Error at the first that does not
// reach the store. Reaching the check boxes loads their forms when needed.
void StoreShellSettings(FormRegistry& forms);

class Shutting : public Form {
public:
    explicit Shutting(FormRegistry& forms);

    Label ShutText{*this, "ShutText", "                         Shutting down..."};
    // The seconds left, held only here, as text.
    Label Shutnumber{*this, "Shutnumber"};
    // Both start disabled: every way the dialog loads this form either sets
    // them up for a timed shutdown or ends the program in the same step.
    Timer ShutTimer{*this, "ShutTimer", 1000, false};
    Timer ShutStop{*this, "ShutStop", 1000, false};

protected:
    void Load() override;

private:
    void Form_Click();
    void ShutText_Click();
    void Shutnumber_Click();
    // Escape aborts as a click does.
    void Form_KeyDown(int& keyCode, int shift);
    void ShutTimer_Timer();
    void ShutStop_Timer();

    void SaveShellSettings();
    void AbortCountdown();
    void CountdownFailed();
};

}  // namespace zem
