// MainMenu: the start menu panel. Six item pictures stacked in a column, a
// band with the product name down the left side, a frame of ten lines, and
// the two hidden open flags of the submenus. Resting on Programs or Settings
// opens that submenu beside the panel; resting on any other item or on the
// band closes them. Every click closes all menus first. Opening the panel
// and the item order belong to the taskbar's menu control
// (taskbar/MenuControl.cpp), closing all menus to CloseMenus
// (taskbar/MenuState.h).
//
// Keyboard: a menu opened by a click or the start menu key takes the
// keyboard with nothing highlighted; Up/Down/Home/End and first letters move
// a highlight (drawn only once a key was pressed) over the items in the
// order they stand, Enter or Space do what the item's click does, Right (or
// Enter) on Settings or Programs opens that submenu with the keyboard in it,
// Left or Escape there comes back, Escape here closes the menus. The rules
// are in startmenu/MenuKeys.h.
#pragma once

#include "runtime/Controls.h"

namespace zem {

// The panel's place against the bar: 20 twips right of the bar's left edge;
// below a top bar at the line kBelowTopBar (taskbar/BarSide.h), above a
// bottom bar 3600 twips over the bar's top.
constexpr float kMenuRightOfBar = 20;
constexpr float kMenuAboveBar = 3600;

class MainMenu : public Form {
public:
    explicit MainMenu(FormRegistry& forms);

    // Declared in stacking order, back to front: the pictures, the band in
    // front of their left edge, the lines in front of both.
    Image MenuShut{*this, "MenuShut"};
    Image MenuRun{*this, "MenuRun"};
    Image MenuHelp{*this, "MenuHelp"};
    Image MenuSet{*this, "MenuSet"};
    Image MenuFind{*this, "MenuFind"};
    Image MenuProg{*this, "MenuProg"};
    // The band with the product name; a click opens the about box.
    Label AboutLabel{*this, "AboutLabel"};

    // The frame from (0, 0) to (2880, 3600), the band's edge and the five
    // separators between the items.
    Line Line1{*this, "Line1", 0, 0, 2880, 0};
    Line Line2{*this, "Line2", 0, 3600, 2880, 3600};
    Line Line3{*this, "Line3", 0, 0, 0, 3600};
    Line Line4{*this, "Line4", 2880, 0, 2880, 3600};
    Line Line5{*this, "Line5", 360, 0, 360, 3600};
    Line Line6{*this, "Line6", 360, 600, 2880, 600};
    Line Line7{*this, "Line7", 360, 1200, 2880, 1200};
    Line Line8{*this, "Line8", 360, 1800, 2880, 1800};
    Line Line9{*this, "Line9", 360, 2400, 2880, 2400};
    Line Line10{*this, "Line10", 360, 3000, 2880, 3000};

    // Hidden flags: the settings submenu and the programs submenu are shown.
    CheckBox SettingMainShow{*this, "SettingMainShow", "Check1"};
    CheckBox ShortCutShow{*this, "ShortCutShow", "Check1"};
    // The keyboard's highlight, in the selection colour; hidden until a
    // key was pressed.
    Shape KeyHighlight{*this, "KeyHighlight"};

    // The menu was just opened by a click or a key: it takes the keyboard
    // (given back when it hides) with nothing highlighted.
    void TakeKeyboard();
    // Escape: a submenu that has the keyboard closes and the keyboard comes
    // back to its item (true); false when the keyboard is in the panel.
    bool StepBack();

protected:
    void Load() override;

private:
    void MenuShut_Click();
    void MenuShut_MouseMove(int button, int shift, float x, float y);
    void MenuRun_Click();
    void MenuRun_MouseMove(int button, int shift, float x, float y);
    void MenuHelp_Click();
    void MenuHelp_MouseMove(int button, int shift, float x, float y);
    // Opens the settings submenu.
    void MenuSet_MouseMove(int button, int shift, float x, float y);
    void MenuFind_Click();
    void MenuFind_MouseMove(int button, int shift, float x, float y);
    // Opens the programs submenu.
    void MenuProg_MouseMove(int button, int shift, float x, float y);
    void AboutLabel_Click();
    void AboutLabel_MouseMove(int button, int shift, float x, float y);

    void CloseSubmenus();

    void Form_KeyDown(int& keyCode, int shift);
    // The item images in design order (Shutdown ... Programs).
    std::vector<Image*> Items();
    void ShowKeyHighlight(int item);
    void ActivateItem(int item);
    void EnterSubmenu(int item);
    void KeyboardGone();

    enum class KeyIn { Panel, Programs, Settings };
    bool keyboardTaken_ = false;
    int keyItem_ = -1;  // design index of the highlighted item, -1 none
    KeyIn keyIn_ = KeyIn::Panel;
};

}  // namespace zem
