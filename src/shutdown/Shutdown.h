// Shutdown: the shutdown dialog. The choice is the text of ShutCombo (one of
// its four items; typing puts "Shutdown" back), carried out by a click on
// the picture ShutPic, the dialog's only button. Every choice that leaves
// shows the countdown form first (its load saves the settings), then clears
// the screen of the shell's windows.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class Shutdown : public Form {
public:
    explicit Shutdown(FormRegistry& forms);

    Label ShutText{*this, "ShutText", "What do you wan't me to do?"};
    ComboBox ShutCombo{*this, "ShutCombo"};
    // The dialog's button: pressed, it shifts 10 twips right and down.
    Image ShutPic{*this, "ShutPic"};
    Label ShutText2{*this, "ShutText2",
                    "NOTE: Don't  quit  Zembrel,  unless  you  have  another shell running. You   "
                    "can  also  start  a  shell, if  you   have a program like Windows Explorer or "
                    " MS-DOS Prompt running right now. Programs cannot be started   without  a  "
                    "shell,  and  you  will  have to reboot your system."};

protected:
    void Load() override;

private:
    void ShutCombo_Change();
    void ShutPic_MouseDown(int button, int shift, float x, float y);
    void ShutPic_MouseUp(int button, int shift, float x, float y);
    void ShutPic_Click();
    // Enter carries out the choice as the click on the picture does.
    void Form_KeyDown(int& keyCode, int shift);

    void ShutDownNow();
    void RecoverFromFailedShutdown();
    void StartTimedShutdown();
    void QuitZembrel();
    void ClearForShutdown();
};

}  // namespace zem
