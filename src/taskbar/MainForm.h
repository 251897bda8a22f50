// MainForm: the taskbar. A thin full-width strip with the start button,
// seven quick-launch icons, three switches, the hint box, the clock and the
// date. Its code is split by area; each control's handlers live in the file
// of its area:
//   MainForm.cpp      layout, bindings, load step; the window itself (Form_*)
//                     and the hint box FileName; the hover-hint step
//   MenuControl.cpp   MMEasySwitch, StartButton; OpenStartMenu, the hover rule
//   QuickLaunch.cpp   QuickLnch1..6, QuickLnchVol; ReportLaunchFailure
//   MiniMode.cpp      DesktopSwitch; CollapseToMini
//   Clock.cpp         Clock, Dater, ClockTimer
//   WindowKeeper.cpp  AlwaysTopSwitch, AlwaysTopTime; the keeper's tick
//   Tray.cpp          TrayArea: other programs' status icons at the right end
//   TaskList.cpp      TaskList, TaskFlash: the other programs' windows, in
//                     the room right of the date (hive switch TaskList)
#pragma once

#include "runtime/Controls.h"
#include "startmenu/Completion.h"
#include "taskbar/TaskBand.h"

#include <memory>

namespace zem {

class MainForm : public Form {
public:
    explicit MainForm(FormRegistry& forms);

    // The hover switch: 0 off, 1 hovering opens the start menu, 2 the menu
    // was opened by hovering (code only).
    CheckBox MMEasySwitch{*this, "MMEasySwitch"};
    Image StartButton{*this, "StartButton"};
    Image QuickLnch1{*this, "QuickLnch1"};
    Image QuickLnch2{*this, "QuickLnch2"};
    Image QuickLnch3{*this, "QuickLnch3"};
    Image QuickLnch4{*this, "QuickLnch4"};
    Image QuickLnch5{*this, "QuickLnch5"};
    Image QuickLnch6{*this, "QuickLnch6"};
    // The window keeper's switch ("Always on top").
    CheckBox AlwaysTopSwitch{*this, "AlwaysTopSwitch", "Check1"};
    // The hint box: names what lies under the mouse; also a command box.
    TextBox FileName{*this, "FileName"};
    // Shows (1) and unloads (0) the desktop window.
    CheckBox DesktopSwitch{*this, "DesktopSwitch"};
    Image QuickLnchVol{*this, "QuickLnchVol"};
    Label Clock{*this, "Clock"};
    // The outline around the clock.
    Shape Shape1{*this, "Shape1"};
    Label Dater{*this, "Dater"};
    // Hidden flag: the start menu was opened by OpenStartMenu.
    CheckBox StartButCheck{*this, "StartButCheck"};
    // The window keeper's tick.
    Timer AlwaysTopTime{*this, "AlwaysTopTime", 1, true};
    Timer ClockTimer{*this, "ClockTimer", 1000, true};
    // Beyond the bar's own controls, in the room right of the date: the
    // system tray at the bar's right end (hive value Tray, default 1).
    HostArea TrayArea{*this, "TrayArea"};
    // The open windows of other programs, right of the date; hidden when
    // the hive's TaskList value is 0.
    TaskBand TaskList{*this, "TaskList"};
    // Flashes the buttons of windows that demand attention; runs only while
    // one does.
    Timer TaskFlash{*this, "TaskFlash", 500, false};

    // Places and shows the start menu on the bar's side.
    void OpenStartMenu();

protected:
    void Load() override;
    void ScreensChanged() override;

private:
    void LayOut();
    // The bar is as wide as the screen (the primary monitor); its controls
    // keep their places.
    void SpanScreen();

    // MainForm.cpp
    void Form_Click();
    void Form_DblClick();
    void Form_MouseMove(int button, int shift, float x, float y);
    void FileName_Click();
    void FileName_KeyPress(int& keyAscii);
    void FileName_MouseDown(int button, int shift, float x, float y);
    void FileName_MouseMove(int button, int shift, float x, float y);
    void FileName_TooLong();
    // The hover step of most of the bar's controls: the hover rule, then
    // the control's hint into the hint box.
    void HoverHint(const QString& hint);

    // MenuControl.cpp
    void MMEasySwitch_Click();
    void MMEasySwitch_MouseMove(int button, int shift, float x, float y);
    void StartButton_Click();
    void StartButton_MouseDown(int button, int shift, float x, float y);
    void StartButton_MouseMove(int button, int shift, float x, float y);
    void StartButton_MouseUp(int button, int shift, float x, float y);
    // When MMEasySwitch holds 2: close the menus and set it back to 1.
    void HoverRule();

    // QuickLaunch.cpp
    void QuickLnch1_Click();
    void QuickLnch1_MouseDown(int button, int shift, float x, float y);
    void QuickLnch1_MouseMove(int button, int shift, float x, float y);
    void QuickLnch1_MouseUp(int button, int shift, float x, float y);
    void QuickLnch2_Click();
    void QuickLnch2_MouseDown(int button, int shift, float x, float y);
    void QuickLnch2_MouseMove(int button, int shift, float x, float y);
    void QuickLnch2_MouseUp(int button, int shift, float x, float y);
    void QuickLnch3_Click();
    void QuickLnch3_MouseDown(int button, int shift, float x, float y);
    void QuickLnch3_MouseMove(int button, int shift, float x, float y);
    void QuickLnch3_MouseUp(int button, int shift, float x, float y);
    void QuickLnch4_Click();
    void QuickLnch4_MouseDown(int button, int shift, float x, float y);
    void QuickLnch4_MouseMove(int button, int shift, float x, float y);
    void QuickLnch4_MouseUp(int button, int shift, float x, float y);
    void QuickLnch5_Click();
    void QuickLnch5_MouseDown(int button, int shift, float x, float y);
    void QuickLnch5_MouseMove(int button, int shift, float x, float y);
    void QuickLnch5_MouseUp(int button, int shift, float x, float y);
    void QuickLnch6_Click();
    void QuickLnch6_MouseDown(int button, int shift, float x, float y);
    void QuickLnch6_MouseMove(int button, int shift, float x, float y);
    void QuickLnch6_MouseUp(int button, int shift, float x, float y);
    void QuickLnchVol_Click();
    void QuickLnchVol_MouseDown(int button, int shift, float x, float y);
    void QuickLnchVol_MouseMove(int button, int shift, float x, float y);
    void QuickLnchVol_MouseUp(int button, int shift, float x, float y);
    // The steps the seven icons share.
    void PressIcon(Image& icon);
    void ReleaseIcon(Image& icon);
    void RunQuickLaunch(const char* commandLine, int style);
    void ReportLaunchFailure();

    // MiniMode.cpp
    void DesktopSwitch_Click();
    void DesktopSwitch_MouseMove(int button, int shift, float x, float y);
    void CollapseToMini();

    // Clock.cpp
    void ClockTimer_Timer();
    void Clock_Click();
    void Clock_DblClick();
    void Clock_MouseMove(int button, int shift, float x, float y);
    void Dater_Click();
    void Dater_DblClick();
    void Dater_MouseMove(int button, int shift, float x, float y);
    void OpenDateTimeSettings();

    // WindowKeeper.cpp
    void AlwaysTopSwitch_Click();
    void AlwaysTopSwitch_MouseMove(int button, int shift, float x, float y);
    void AlwaysTopTime_Timer();

    // TaskList.cpp
    void StartTaskList();
    void PlaceTaskList();
    void RefreshTaskList();
    void TaskList_ButtonClick(std::uintptr_t window);
    void TaskList_ButtonMiddleClick(std::uintptr_t window);
    void TaskList_ButtonMenu(std::uintptr_t window, QPoint at);
    void TaskList_DragHover(std::uintptr_t window);
    void TaskList_OverflowClick(QPoint at);
    void TaskList_RoomChanged();
    void TaskList_MouseMove(int button, int shift, float x, float y);
    void TaskFlash_Timer();
    std::unique_ptr<ChangeWatch> taskWatch_;

    TabCompleter completion_;  // Tab in the hint box

    // Tray.cpp
    // Hosts the tray when the hive's Tray value allows it; Unload lets it go.
    void ShowTray();
    void TrayArea_CountChanged(int count);
    void PlaceTray();
    void PlaceTrayArea();
    // The tray's width in the bar's pixels; 0 while it shows no icon.
    int TrayWidthPx() const;
    int trayIcons_ = 0;
    bool trayHosted_ = false;

public:
    ~MainForm() override;
};

}  // namespace zem
