// ZemSettings: the settings dialog. The two folder boxes are filled from the
// store on load; "Save settings" writes all five settings, the folders from
// the boxes and the other three from the live state (the run dialog's
// autorun box, the hover switch, the bar's top), then closes the dialog; a
// value the store or the disk refuses keeps it open and says so.
// The close box saves nothing. "Free up memory" takes three very large
// blocks in turn to make the system page other programs out.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class ZemSettings : public Form {
public:
    explicit ZemSettings(FormRegistry& forms);

    Label StartMenuPathText{*this, "StartMenuPathText", "Start Menu path:"};
    TextBox StartMenuPath{*this, "StartMenuPath"};
    Label DesktopPathText{*this, "DesktopPathText", "Desktop path:"};
    TextBox DesktopPath{*this, "DesktopPath"};
    Label Label1{*this, "Label1", "     Zembrel also saves the position of your taskbar."};
    CommandButton FreeMemory{*this, "FreeMemory", "Free up memory"};
    // First in the keyboard order: it has the focus when the dialog opens.
    CommandButton ZemSaveSettings{*this, "ZemSaveSettings", "Save settings"};
    Label Label2{*this, "Label2", "     There will be more settings in the next version."};

protected:
    void Load() override;

private:
    void FreeMemory_Click();
    void ZemSaveSettings_Click();
};

}  // namespace zem
