// SettingMain: the settings submenu. Two item pictures, Control Panel and
// the shell's own settings, framed by five lines; both items close the
// menus first. By keyboard (from the start menu's Settings item): Up/Down
// move a highlight over the two items, Enter or Space click one, Left or
// Escape go back to the start menu.
#pragma once

#include "runtime/Controls.h"

namespace zem {

class SettingMain : public Form {
public:
    explicit SettingMain(FormRegistry& forms);

    // Control Panel: tells the user it is not there yet, starts the file
    // manager instead.
    Image Set1{*this, "Set1"};
    // Zembrel settings: the settings dialog. In front of Set1, which it
    // overlaps by 15 twips.
    Image Set2{*this, "Set2"};

    // The frame (top, right, left, bottom) and the separator, in front of
    // the pictures.
    Line Line1{*this, "Line1", 0, 0, 2160, 0};
    Line Line2{*this, "Line2", 2160, 0, 2160, 720};
    Line Line3{*this, "Line3", 0, 0, 0, 720};
    Line Line4{*this, "Line4", 0, 720, 2280, 720};
    Line Line5{*this, "Line5", 0, 360, 2280, 360};
    // The keyboard's highlight, in the selection colour.
    Shape KeyHighlight{*this, "KeyHighlight"};

    // The start menu hands over the keyboard: the first item is highlighted.
    void TakeKeyboard();

private:
    void Set1_Click();
    void Set2_Click();
    void Form_KeyDown(int& keyCode, int shift);
    void ShowKeyHighlight(int row);

    int keyRow_ = -1;
};

}  // namespace zem
