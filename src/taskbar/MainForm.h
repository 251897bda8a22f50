// MainForm: the taskbar. A thin full-width strip with the start button,
// seven quick-launch icons, three switches, the hint box, the clock and the
// date. Its behaviour is split by area over several source files:
//   MainForm.cpp      layout, the hint box, the window's own events, load step
//   MenuControl.cpp   start button, hover switch, OpenStartMenu
//   MiniMode.cpp      collapse to the mini window, desktop switch
//   QuickLaunch.cpp   the seven icons
//   Clock.cpp         clock and date
//   WindowKeeper.cpp  the keeper switch and its timer
#pragma once

#include "platform/Controls.h"

namespace zem {

class MainForm : public Form {
public:
    explicit MainForm(FormRegistry& forms);

    CheckBox MMEasySwitch{*this, "MMEasySwitch"};
    Image StartButton{*this, "StartButton"};
    Image QuickLnch1{*this, "QuickLnch1"};
    Image QuickLnch2{*this, "QuickLnch2"};
    Image QuickLnch3{*this, "QuickLnch3"};
    Image QuickLnch4{*this, "QuickLnch4"};
    Image QuickLnch5{*this, "QuickLnch5"};
    Image QuickLnch6{*this, "QuickLnch6"};
    CheckBox AlwaysTopSwitch{*this, "AlwaysTopSwitch", "Check1"};
    TextBox FileName{*this, "FileName"};
    CheckBox DesktopSwitch{*this, "DesktopSwitch"};
    Image QuickLnchVol{*this, "QuickLnchVol"};
    Label Clock{*this, "Clock"};
    Shape Shape1{*this, "Shape1"};
    Label Dater{*this, "Dater"};
    CheckBox StartButCheck{*this, "StartButCheck"};
    Timer AlwaysTopTime{*this, "AlwaysTopTime", 1, true};
    Timer ClockTimer{*this, "ClockTimer", 1000, true};

    // Menu control.
    void OpenStartMenu();
    // When MMEasySwitch holds 2: close the menus and set it back to 1.
    void HoverRule();

protected:
    void Load() override;

private:
    void LayOut();
    void WireHintBox();
    void WireMenuControl();
    void WireMiniMode();
    void WireQuickLaunch();
    void WireClock();
    void WireKeeper();

    void CollapseToMini();
    void ReportLaunchFailure();
    void KeeperTick();
};

}  // namespace zem
