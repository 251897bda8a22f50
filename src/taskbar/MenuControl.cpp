// The start button and the hover switch: opening and closing the start menu.
#include "startmenu/MainMenu.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/BarSide.h"
#include "taskbar/MainForm.h"
#include "taskbar/MenuState.h"

namespace zem {

namespace {
// The start button's press effect, right and down while a button is held.
constexpr float kStartButtonPress = 10;
}  // namespace

void MainForm::OpenStartMenu() {
    MainMenu& menu = Forms().Get<MainMenu>();
    // Only the bar's top against the side line decides; on the line the
    // menu stays where it was.
    PlaceBesideBar(menu, Left() + kMenuRightOfBar, Top(), kBelowTopBar, kMenuAboveBar);
    const BarSide side = BarSideOf(Top());
    // Above the bar the items are reversed so that Shutdown lies next to
    // it. Nothing sets them back: a new MainMenu starts in design order.
    if (side == BarSide::Bottom) {
        menu.MenuShut.SetTop(3000);
        menu.MenuRun.SetTop(2400);
        menu.MenuHelp.SetTop(1800);
        menu.MenuSet.SetTop(1200);
        menu.MenuFind.SetTop(600);
        menu.MenuProg.SetTop(0);
    }
    // The change raises the switch's Click, which closes the menus before
    // this one is shown.
    if (MMEasySwitch.Value() == 1) MMEasySwitch.SetValue(2);
    FileName.SetText(QString());
    menu.Show();
    StartButCheck.SetValue(1);
    ReadAheadPrograms(Forms());
}

void MainForm::HoverRule() {
    if (MMEasySwitch.Value() == 2) CloseMenus(Forms());
    // The change raises the switch's Click: the menus close once more.
    if (MMEasySwitch.Value() == 2) MMEasySwitch.SetValue(1);
}

void MainForm::MMEasySwitch_Click() { CloseMenus(Forms()); }

// The value is read after the hover rule: a 2 shows as ON.
void MainForm::MMEasySwitch_MouseMove(int, int, float, float) {
    HoverRule();
    const int v = MMEasySwitch.Value();
    if (v == 0) FileName.SetText("Open Start Menu without clicking OFF");
    if (v == 1) FileName.SetText("Open Start Menu without clicking ON");
}

void MainForm::StartButton_Click() {
    Refresh();
    if (StartButCheck.Value() == 0) {
        OpenStartMenu();
    } else if (StartButCheck.Value() == 1) {
        CloseMenus(Forms());
    }
    // A menu opened by hovering is never left open by a click.
    if (MMEasySwitch.Value() == 2) CloseMenus(Forms());
    // One opened by the click takes the keyboard (a hover never does).
    if (StartButCheck.Value() == 1) Forms().Get<MainMenu>().TakeKeyboard();
}

void MainForm::StartButton_MouseDown(int, int, float, float) {
    StartButton.SetLeft(StartButton.Left() + kStartButtonPress);
    StartButton.SetTop(StartButton.Top() + kStartButtonPress);
}

// No hover rule here: with the switch at 1 hovering opens the menu.
void MainForm::StartButton_MouseMove(int, int, float, float) {
    if (MMEasySwitch.Value() == 1) OpenStartMenu();
    FileName.SetText(QString());
}

void MainForm::StartButton_MouseUp(int, int, float, float) {
    StartButton.SetLeft(StartButton.Left() - kStartButtonPress);
    StartButton.SetTop(StartButton.Top() - kStartButtonPress);
}

}  // namespace zem
