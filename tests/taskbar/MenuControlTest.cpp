// The start button, the hover switch and the shared menu state, driven by
// real mouse events on the real bar.
#include "startmenu/MainMenu.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "fakes/BarHarness.h"
#include "taskbar/BarSide.h"
#include "taskbar/MenuState.h"

#include <QEvent>

namespace zem::test {
namespace {

// Beside the bar: under a top bar, over a bottom bar, and on the side line
// not moved at all.
TEST(PlaceBesideBar, BySideOfTheLine) {
    // A plain struct can stand in for a form because PlaceBesideBar asks no more of its target
    // than a Move(left, top). The start values of -1 show when no move took place.
    struct Spot {
        float left = -1, top = -1;
        int moves = 0;
        void Move(float l, float t) {
            left = l;
            top = t;
            ++moves;
        }
    };
    // Below 3000 the result is the bar's top plus 380, so 15 gives 395. Above 3000 it is the top
    // minus 1500, so 8655 gives 7155. At exactly 3000 nothing is moved, and the cases half a twip
    // to either side pin that down.
    const struct {
        float barTop;
        int moves;
        float top;
    } cases[] = {{0, 1, 380}, {15, 1, 395}, {2999.5f, 1, 3379.5f}, {3000, 0, -1},
                 {3000.5f, 1, 1500.5f}, {8655, 1, 7155}};
    for (const auto& c : cases) {
        Spot spot;
        PlaceBesideBar(spot, 120, c.barTop, 380, 1500);
        EXPECT_EQ(spot.moves, c.moves) << c.barTop;
        EXPECT_EQ(spot.top, c.top) << c.barTop;
        // The left edge is passed through unchanged, and stays at -1 when there was no move.
        EXPECT_EQ(spot.left, c.moves ? 120 : -1) << c.barTop;
    }
}

// Stands in for the desktop window: its mouse moves apply the desktop's half
// of the hover rule, as that window's handlers do.
class DesktopSide : public Form {
public:
    explicit DesktopSide(FormRegistry& forms) : Form(forms, "DesktopSide") {
        SetBorderStyle(BorderStyle::None);
        SetRole(WindowRole::Borderless);
        SetClientSize(3000, 3000);
        // HoverCloseMenus closes the menus but leaves the hover switch alone, which is why the
        // rows for HoverDesktop below keep it at 2.
        on.MouseMove = [this](int, int, float, float) { HoverCloseMenus(Forms()); };
    }
};

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++shows;
        // Returning false passes the event on, so that watching the window does not change how it
        // behaves.
        return false;
    }
};

class MenuControl : public BarTest {};

TEST_F(MenuControl, TheHoverSwitchStateMachine) {
    StartBar(0);
    // The reference stays good for the whole table because the steps hide the menu and do not
    // unload it.
    MainMenu& menu = shell.forms.Get<MainMenu>();
    DesktopSide& desktop = shell.forms.Get<DesktopSide>();
    // In pixels this is (600, 400), at 15 twips each, which keeps the window clear of the bar and
    // the menu at the top left.
    desktop.Move(9000, 6000);
    desktop.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desktop.Window()));
    ShowCounter counter;
    menu.Window()->installEventFilter(&counter);

    enum Step {
        HoverStart, ClickStart, HoverQuick, HoverSwitch, ClickSwitch, HoverKeeper,
        HoverDesktop, HoverProgItem, HoverSetItem, HoverBar,
    };
    // The names are looked up by the enum's value, so both lists must keep the same order.
    const char* names[] = {"HoverStart",   "ClickStart",  "HoverQuick",    "HoverSwitch",
                           "ClickSwitch",  "HoverKeeper", "HoverDesktop",  "HoverProgItem",
                           "HoverSetItem", "HoverBar"};
    // The values are those after the step, and a row starts from what the row before it left, so
    // rows cannot be moved or dropped alone. The hover switch is 0 for off, 1 for ready, and 2
    // once hovering has opened the menu. At 2 the start button no longer opens on hover until a
    // move over another part of the bar, other than the keeper, sets it back to 1.
    struct Row {
        Step step;
        int easy, startBut, shortCut, settingShow;
        bool menuShown, programsShown, settingsShown;
        // This catches a menu that opens and closes within one step, as in the click after
        // HoverDesktop: it ends hidden but was shown once.
        int menuShows;  // times the menu window was shown during the step
    } rows[] = {
        // Switch off: hovering opens nothing, clicks toggle.
        {HoverStart, 0, 0, 0, 0, false, false, false, 0},
        {ClickStart, 0, 1, 0, 0, true, false, false, 1},
        {HoverProgItem, 0, 1, 1, 0, true, true, false, 0},
        {ClickStart, 0, 0, 0, 0, false, false, false, 0},
        // Switch on: the start button opens the menu under the mouse.
        {ClickSwitch, 1, 0, 0, 0, false, false, false, 0},
        {HoverStart, 2, 1, 0, 0, true, false, false, 1},
        {HoverSetItem, 2, 1, 0, 1, true, false, true, 0},
        {HoverKeeper, 2, 1, 0, 1, true, false, true, 0},
        {HoverQuick, 1, 0, 0, 0, false, false, false, 0},
        {HoverStart, 2, 1, 0, 0, true, false, false, 1},
        // A click while the switch holds 2 closes, and hovering the button
        // alone does not reopen.
        {ClickStart, 2, 0, 0, 0, false, false, false, 0},
        {HoverStart, 2, 0, 0, 0, false, false, false, 0},
        {HoverSwitch, 1, 0, 0, 0, false, false, false, 0},
        {HoverStart, 2, 1, 0, 0, true, false, false, 1},
        {HoverProgItem, 2, 1, 1, 0, true, true, false, 0},
        // The desktop closes the menus and leaves the switch at 2; a click
        // then opens the menu and closes it again at once.
        {HoverDesktop, 2, 0, 0, 0, false, false, false, 0},
        {ClickStart, 2, 0, 0, 0, false, false, false, 1},
        {HoverBar, 1, 0, 0, 0, false, false, false, 0},
        // The move onto the switch sets it back to 1, the click flips it off.
        {HoverStart, 2, 1, 0, 0, true, false, false, 1},
        {ClickSwitch, 0, 0, 0, 0, false, false, false, 0},
        {HoverStart, 0, 0, 0, 0, false, false, false, 0},
    };

    int i = 0;
    for (const Row& r : rows) {
        // The row number is put into the message because the same step occurs in several rows.
        const std::string where = std::to_string(i++) + " " + names[r.step];
        // Shows are counted per step, so the total of earlier rows must not carry over.
        counter.shows = 0;
        switch (r.step) {
        case HoverStart: Hover(bar->StartButton); break;
        case ClickStart: ClickOn(bar->StartButton); break;
        case HoverQuick: Hover(bar->QuickLnch2); break;
        case HoverSwitch: Hover(bar->MMEasySwitch); break;
        case ClickSwitch: ClickOn(bar->MMEasySwitch); break;
        case HoverKeeper: Hover(bar->AlwaysTopSwitch); break;
        case HoverDesktop: Hover(desktop.Client()); break;
        case HoverBar: Hover(bar->Client()); break;
        case HoverProgItem:
            // The menu window has to be on the screen before the mouse can move over its items.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.Window())) << where;
            Hover(menu.MenuProg);
            break;
        case HoverSetItem:
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.Window())) << where;
            Hover(menu.MenuSet);
            break;
        }
        EXPECT_EQ(bar->MMEasySwitch.Value(), r.easy) << where;
        EXPECT_EQ(bar->StartButCheck.Value(), r.startBut) << where;
        EXPECT_EQ(menu.ShortCutShow.Value(), r.shortCut) << where;
        EXPECT_EQ(menu.SettingMainShow.Value(), r.settingShow) << where;
        EXPECT_EQ(menu.Visible(), r.menuShown) << where;
        // Get creates a submenu that does not exist yet, hidden, so this also works in the rows
        // before its first opening.
        EXPECT_EQ(shell.forms.Get<ShortcutMain>().Visible(), r.programsShown) << where;
        EXPECT_EQ(shell.forms.Get<SettingMain>().Visible(), r.settingsShown) << where;
        EXPECT_EQ(counter.shows, r.menuShows) << where;
    }
    menu.Window()->removeEventFilter(&counter);
}

TEST_F(MenuControl, HoveringTheSwitchAtTwoClosesTheMenusAndNamesItOn) {
    StartBar(0);
    bar->MMEasySwitch.SetValue(1);
    Hover(bar->StartButton);
    ASSERT_EQ(bar->MMEasySwitch.Value(), 2);
    ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
    // Moving onto the switch itself takes it from 2 back to 1, so the text read afterwards is
    // still the ON one.
    Hover(bar->MMEasySwitch);
    EXPECT_EQ(bar->MMEasySwitch.Value(), 1);
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(bar->FileName.Text(), "Open Start Menu without clicking ON");
}

TEST_F(MenuControl, TheMenuOpensBelowOrAboveTheBarByItsTop) {
    // With the bar above 3000 the menu is put at the bar's top minus 3600, so 6000 gives 2400 and
    // 3001 gives -599. Below 3000 it is the top plus 380. The left is the bar's left plus 20.
    struct Case {
        float barTop;
        float menuLeft, menuTop;
        bool reversed;
    } cases[] = {
        {0, 20, 380, false},
        {2999, 20, 3379, false},
        {3000, 20, 3380, false},  // not moved: where its load step put it
        {3001, 20, -599, true},
        {6000, 20, 2400, true},
    };
    // The names belong to the images array below by position and appear only in failure messages.
    const char* items[] = {"MenuShut", "MenuRun", "MenuHelp", "MenuSet", "MenuFind", "MenuProg"};
    for (const Case& c : cases) {
        // A fresh shell is needed because a menu once reversed stays reversed, which would spoil
        // the later cases.
        FakeShell fresh;
        MainForm& b = StartBarOn(fresh, c.barTop);
        QTest::mouseClick(b.StartButton.Widget(), Qt::LeftButton);
        MainMenu& menu = fresh.forms.Get<MainMenu>();
        const std::string where = "bar top " + std::to_string(c.barTop);
        ASSERT_TRUE(menu.Visible()) << where;
        EXPECT_EQ(b.StartButCheck.Value(), 1) << where;
        EXPECT_FLOAT_EQ(menu.Left(), c.menuLeft) << where;
        EXPECT_FLOAT_EQ(menu.Top(), c.menuTop) << where;
        // Twips are divided by 15 and rounded: 380 gives 25, -599 gives -40, and the left of 20
        // gives 1.
        EXPECT_EQ(menu.Window()->pos(), QPoint(1, int(std::lround(c.menuTop / 15.0)))) << where;
        EXPECT_EQ(menu.Window()->size(), QSize(193, 241)) << where;
        Image* images[] = {&menu.MenuShut, &menu.MenuRun, &menu.MenuHelp,
                           &menu.MenuSet,  &menu.MenuFind, &menu.MenuProg};
        for (int i = 0; i < 6; ++i) {
            // Items are 600 twips apart. In the normal order MenuShut is at 0 and MenuProg at
            // 3000. Reversed, the top is 3000 - 600 * i, so MenuProg comes to 0.
            const float top = c.reversed ? 3000 - 600 * i : 600 * i;
            EXPECT_FLOAT_EQ(images[i]->Top(), top) << where << " " << items[i];
            EXPECT_EQ(images[i]->Widget()->y(), int(top / 15)) << where << " " << items[i];
        }
        fresh.Settle();
    }
}

TEST_F(MenuControl, TheReversedOrderStaysUntilTheMenuIsCreatedAnew) {
    StartBar(6000);
    MainMenu* menu = &shell.forms.Get<MainMenu>();
    bar->OpenStartMenu();
    // The bar at 6000 lies past the 3000 line, so this opening reverses the items and puts
    // MenuProg on top.
    ASSERT_FLOAT_EQ(menu->MenuProg.Top(), 0);
    CloseMenus(shell.forms);
    bar->Move(0, 0);
    bar->OpenStartMenu();
    // The window itself follows the bar to its new place, 0 + 380, while its items stay reversed.
    EXPECT_FLOAT_EQ(menu->Top(), 380);
    EXPECT_FLOAT_EQ(menu->MenuProg.Top(), 0);
    EXPECT_FLOAT_EQ(menu->MenuShut.Top(), 3000);

    shell.forms.Unload<MainMenu>();
    shell.Settle();
    // The old pointer ended with the unload. The new menu starts in the normal order, with
    // MenuShut on top.
    menu = &shell.forms.Get<MainMenu>();
    EXPECT_FLOAT_EQ(menu->MenuShut.Top(), 0);
    EXPECT_FLOAT_EQ(menu->MenuProg.Top(), 3000);
}

TEST_F(MenuControl, AtExactlyThreeThousandTheMenuStaysWhereTheLastOpeningPutIt) {
    StartBar(6000);
    bar->OpenStartMenu();
    CloseMenus(shell.forms);
    // At exactly 3000 the opening does not place the menu.
    bar->Move(0, 3000);
    bar->OpenStartMenu();
    MainMenu& menu = shell.forms.Get<MainMenu>();
    EXPECT_TRUE(menu.Visible());
    EXPECT_FLOAT_EQ(menu.Left(), 20);
    // This is 6000 - 3600 from the first opening. A newly made menu would stand at 3380 instead,
    // where its load puts it.
    EXPECT_FLOAT_EQ(menu.Top(), 2400);
}

TEST_F(MenuControl, TheMenuFollowsTheBarsLeft) {
    StartBar(0);
    bar->Move(1500, 1500);
    QTest::mouseClick(bar->StartButton.Widget(), Qt::LeftButton);
    // The offset of 20 is added to the bar's left, 1500 + 20, and the top is 1500 + 380.
    EXPECT_FLOAT_EQ(shell.forms.Get<MainMenu>().Left(), 1520);
    EXPECT_FLOAT_EQ(shell.forms.Get<MainMenu>().Top(), 1880);
}

TEST_F(MenuControl, ASecondClickClosesTheMenuAndItsSubmenus) {
    StartBar(0);
    ClickOn(bar->StartButton);
    MainMenu& menu = shell.forms.Get<MainMenu>();
    // The hover below needs the menu on the screen, or it may not reach the item.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.Window()));
    Hover(menu.MenuSet);
    ASSERT_TRUE(shell.forms.Get<SettingMain>().Visible());
    ASSERT_EQ(menu.SettingMainShow.Value(), 1);
    // One click has to take down the menu, the open submenu and the three flags together. A flag
    // left at 1 would make the next click or hover act on a menu that is no longer there.
    ClickOn(bar->StartButton);
    EXPECT_FALSE(menu.Visible());
    EXPECT_FALSE(shell.forms.Get<SettingMain>().Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    EXPECT_EQ(menu.SettingMainShow.Value(), 0);
    EXPECT_EQ(menu.ShortCutShow.Value(), 0);
}

TEST_F(MenuControl, OpeningEmptiesTheHintBox) {
    StartBar(0);
    Hover(bar->QuickLnch2);
    // The hint is checked first, so that the empty box at the end is the work of OpenStartMenu.
    ASSERT_EQ(bar->FileName.Text(), "NOTEPAD.EXE");
    bar->OpenStartMenu();
    EXPECT_EQ(bar->FileName.Text(), "");
}

TEST_F(MenuControl, CloseMenusCreatesTheThreeMenusHiddenAndLeavesTheSwitch) {
    StartBar(0);
    // A value of 2 is the telling one here, because a move over the bar would set it back to 1
    // while CloseMenus must not.
    bar->MMEasySwitch.SetValue(2);
    shell.forms.Unload<MainMenu>();
    shell.forms.Unload<ShortcutMain>();
    shell.forms.Unload<SettingMain>();
    // The unloads have to be finished before CloseMenus runs, so that it really starts without the
    // three forms.
    shell.Settle();
    CloseMenus(shell.forms);
    // IsLoaded has to be asked before Get, since Get would create a missing form and the check
    // would prove nothing.
    ASSERT_TRUE(shell.forms.IsLoaded<MainMenu>());
    ASSERT_TRUE(shell.forms.IsLoaded<ShortcutMain>());
    ASSERT_TRUE(shell.forms.IsLoaded<SettingMain>());
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_FALSE(shell.forms.Get<ShortcutMain>().Visible());
    EXPECT_FALSE(shell.forms.Get<SettingMain>().Visible());
    EXPECT_EQ(bar->MMEasySwitch.Value(), 2);
}

TEST_F(MenuControl, ThePressMovesTheButtonTenTwipsWhileHeld) {
    StartBar(0);
    // The left button has to come first: the state checked after the loop is the menu it opened,
    // which the right button must not close.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QWidget* w = bar->StartButton.Widget();
        QTest::mousePress(w, button, {}, QPoint(10, 10));
        // The button moves from 360 to 370 twips, and 370 / 15 rounds to 25 px. Its top goes from
        // 0 to 10, which rounds to 1 px.
        EXPECT_FLOAT_EQ(bar->StartButton.Left(), 370);
        EXPECT_FLOAT_EQ(bar->StartButton.Top(), 10);
        EXPECT_EQ(w->pos(), QPoint(25, 1));
        QTest::mouseRelease(w, button, {}, QPoint(10, 10));
        // The release must restore the exact starting place, or the button would creep by 10 twips
        // with each press.
        EXPECT_FLOAT_EQ(bar->StartButton.Left(), 360);
        EXPECT_FLOAT_EQ(bar->StartButton.Top(), 0);
        EXPECT_EQ(w->pos(), QPoint(24, 0));
    }
    // Only the left press and release was a click: it opened the menu, and
    // the right one left it open.
    EXPECT_EQ(bar->StartButCheck.Value(), 1);
    EXPECT_TRUE(shell.forms.Get<MainMenu>().Visible());
}

}  // namespace
}  // namespace zem::test
