// Mini mode: collapsing the bar to the mini window by a double click, the
// way back by a click or the close box (also at a new height), and the
// desktop switch with its hint texts.
#include "desktop/QuickDesktop.h"
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "fakes/BarHarness.h"
#include "fakes/StoredValues.h"
#include "shutdown/Shutdown.h"
#include "shutdown/Shutting.h"
#include "startmenu/MainFind.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/MainForm.h"
#include "taskbar/MainMini.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// An empty part of the bar, right of the date.
const QPoint kEmptyBar(1200, 10);

class MiniMode : public BarTest {
protected:
    void SetUp() override { bar = &StartShell(shell); }

    MainForm* Bar() { return shell.forms.Peek<MainForm>(); }
    MainMini* Mini() { return shell.forms.Peek<MainMini>(); }
    // A real double click on the empty part of the bar.
    void DoubleClickBar() {
        test::DoubleClick(Bar()->Client(), kEmptyBar);
        shell.Settle();
    }
    void ClickMini() {
        QTest::mouseClick(Mini()->Client(), Qt::LeftButton, {}, QPoint(20, 3));
        shell.Settle();
    }
};

TEST_F(MiniMode, DoubleClickClosesEverythingAndShowsTheMiniWindowAtTheBarsTop) {
    MainForm* bar = Bar();
    bar->Show();
    bar->OpenStartMenu();
    ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
    shell.forms.Get<ShortcutMain>().Show();
    shell.forms.Get<QuickDesktop>().Show();
    shell.forms.Get<About>().Show();
    shell.forms.Get<zem::Run>().Show();
    shell.forms.Get<ZemSettings>().Show();
    shell.forms.Get<MainFind>();
    shell.forms.Get<SettingMain>().Show();
    shell.forms.Get<Shutdown>().Show();
    shell.forms.Get<Shutting>().Show();

    DoubleClickBar();

    EXPECT_FALSE(shell.forms.IsLoaded<MainForm>());
    // A close of the menus by an unload handler may create the start menu
    // again, hidden; every other form of the list is gone.
    if (MainMenu* menu = shell.forms.Peek<MainMenu>()) {
        EXPECT_FALSE(menu->Visible());
    }
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_FALSE(shell.forms.IsLoaded<About>());
    EXPECT_FALSE(shell.forms.IsLoaded<zem::Run>());
    EXPECT_FALSE(shell.forms.IsLoaded<ZemSettings>());
    EXPECT_FALSE(shell.forms.IsLoaded<MainFind>());
    EXPECT_FALSE(shell.forms.IsLoaded<SettingMain>());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutdown>());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutting>());
    EXPECT_FALSE(shell.forms.IsLoaded<ShortcutMain>());

    MainMini* mini = Mini();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->Visible());
    EXPECT_EQ(mini->Left(), 0.f);
    EXPECT_EQ(mini->Top(), 0.f);
    EXPECT_EQ(mini->Caption(), "Zembrel");
    EXPECT_EQ(mini->ScaleWidth(), 720.f);
    EXPECT_EQ(mini->ScaleHeight(), 90.f);
    EXPECT_EQ(mini->Client()->size(), QSize(48, 6));
    EXPECT_FALSE(mini->Window()->windowIcon().isNull());
    const Qt::WindowFlags f = mini->Window()->windowFlags();
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinMaxButtonsHint);
    bool toolRole = false;
    for (auto& [w, role] : shell.windows.roles)
        if (w == mini->Window() && role == WindowRole::ToolWindow) toolRole = true;
    EXPECT_TRUE(toolRole);
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);
}

TEST_F(MiniMode, TheMiniWindowTakesTheBarsHeight) {
    for (float top : {0.f, 3001.f, 6000.f, 2999.f}) {
        FakeShell s;
        MainForm& bar = StartBarOn(s, top);
        test::DoubleClick(bar.Client(), kEmptyBar);
        s.Settle();
        ASSERT_TRUE(s.forms.IsLoaded<MainMini>()) << top;
        EXPECT_EQ(s.forms.Peek<MainMini>()->Top(), top);
        EXPECT_EQ(s.forms.Peek<MainMini>()->Left(), 0.f);
        EXPECT_FALSE(s.forms.IsLoaded<MainForm>());
        s.Settle();
    }
}

TEST_F(MiniMode, AClickOrTheCloseBoxBringsTheBarBackAtTheMiniWindowsTop) {
    struct Case {
        int dragPx;    // where the user drops the mini window; -1: not dragged
        float barTop;  // the new bar's top, in twips
    } cases[] = {{-1, 0}, {400, 6000}, {200, 3001}, {199, 2985}, {201, 3015}};
    for (bool closeBox : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (closeBox ? "close box" : "click") << " drop "
                                            << c.dragPx);
            FakeShell s;
            test::DoubleClick(StartShell(s).Client(), kEmptyBar);
            s.Settle();
            MainMini* mini = s.forms.Peek<MainMini>();
            ASSERT_NE(mini, nullptr);
            // The user's drag: the window moved by other means than code.
            if (c.dragPx >= 0) mini->Window()->move(0, c.dragPx);
            if (closeBox)
                mini->Window()->close();
            else
                QTest::mouseClick(mini->Client(), Qt::LeftButton, {}, QPoint(20, 3));
            EXPECT_FALSE(s.forms.IsLoaded<MainMini>());
            MainForm* bar = s.forms.Peek<MainForm>();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->Visible());
            EXPECT_EQ(bar->Left(), 0.f);
            EXPECT_EQ(bar->Top(), c.barTop);
            s.Settle();
            EXPECT_EQ(s.forms.PendingGarbage(), 0u);
            EXPECT_TRUE(s.messages.shown.empty());
        }
    }
}

TEST_F(MiniMode, TheRestoredBarIsNewWithItsLoadStepRun) {
    shell.registry.PutDword("StartEasy", 0);
    MainForm* bar = Bar();
    bar->Show();
    bar->FileName.SetText("typed");
    bar->MMEasySwitch.SetValue(1);
    bar->AlwaysTopSwitch.SetValue(1);
    bar->AlwaysTopTime.SetEnabled(true);
    bar->DesktopSwitch.SetValue(1);
    shell.clock.date = "23/12/2026";
    DoubleClickBar();
    ClickMini();
    bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_EQ(bar->MMEasySwitch.Value(), 0) << "back to the stored StartEasy";
    EXPECT_EQ(bar->AlwaysTopSwitch.Value(), 0);
    EXPECT_FALSE(bar->AlwaysTopTime.Enabled());
    EXPECT_EQ(bar->DesktopSwitch.Value(), 0);
    EXPECT_EQ(bar->Dater.Caption(), "23/12/2026");
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
}

TEST_F(MiniMode, AfterARestoreTheHoverSwitchHoldsTheStoredStartEasy) {
    struct Case {
        int stored;  // -1: missing
        int before;  // the switch's value when collapsing (never saved)
        int after;
    } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 2}, {-1, 1, 0}, {7, 1, 0}};
    for (const Case& c : cases) {
        FakeShell s;
        if (c.stored >= 0) s.registry.PutDword("StartEasy", std::uint32_t(c.stored));
        MainForm& bar = StartShell(s);
        bar.MMEasySwitch.SetValue(c.before);
        test::DoubleClick(bar.Client(), kEmptyBar);
        s.Settle();
        ASSERT_TRUE(s.forms.IsLoaded<MainMini>()) << c.stored;
        QTest::mouseClick(s.forms.Peek<MainMini>()->Client(), Qt::LeftButton, {}, QPoint(20, 3));
        ASSERT_TRUE(s.forms.IsLoaded<MainForm>()) << c.stored;
        EXPECT_EQ(s.forms.Peek<MainForm>()->MMEasySwitch.Value(), c.after) << c.stored;
        s.Settle();
    }
}

TEST_F(MiniMode, TheRunDialogStoresItsChoiceOnceWhenCollapsing) {
    shell.registry.PutDword("Autorun", 0);
    zem::Run& run = shell.forms.Get<zem::Run>();
    run.Show();
    QTest::mouseClick(run.AutorunCheck.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
    ASSERT_EQ(run.AutorunCheck.Value(), 1);
    // The menus loaded first (a click on the bar closes them, loading them:
    // the Programs submenu stores its default folder), as the double
    // click's own first click would.
    QTest::mouseClick(Bar()->Client(), Qt::LeftButton, {}, kEmptyBar);
    shell.Settle();
    const int setsBefore = shell.registry.sets;
    DoubleClickBar();
    ASSERT_TRUE(shell.forms.IsLoaded<MainMini>());
    EXPECT_FALSE(shell.forms.IsLoaded<zem::Run>());
    EXPECT_EQ(StoredDword(shell.registry, "Autorun"), 1u);
    // The only write of the collapse is the run dialog's.
    EXPECT_EQ(shell.registry.sets - setsBefore, 1);
}

TEST_F(MiniMode, TheDesktopSwitchShowsAndUnloadsTheDesktopWindow) {
    MainForm* bar = Bar();
    bar->Show();
    bar->OpenStartMenu();
    ASSERT_EQ(bar->StartButCheck.Value(), 1);
    QTest::mouseClick(bar->DesktopSwitch.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(bar->DesktopSwitch.Value(), 1);
    ASSERT_TRUE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_TRUE(shell.forms.Peek<QuickDesktop>()->Visible());
    EXPECT_EQ(bar->FileName.Text(), "Desktop ON");
    EXPECT_EQ(bar->StartButCheck.Value(), 0) << "the menus are closed first";
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());

    QTest::mouseClick(bar->DesktopSwitch.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(bar->DesktopSwitch.Value(), 0);
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_EQ(bar->FileName.Text(), "Desktop OFF");

    // A change from code (the desktop window turning the switch off) runs the
    // same handling.
    bar->DesktopSwitch.SetValue(1);
    EXPECT_TRUE(shell.forms.IsLoaded<QuickDesktop>());
    bar->FileName.SetText("x");
    bar->DesktopSwitch.SetValue(0);
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>());
    EXPECT_EQ(bar->FileName.Text(), "Desktop OFF");
}

TEST_F(MiniMode, HoveringOverTheDesktopSwitchClosesAHoverMenuThenWritesItsState) {
    struct Case {
        int easy;     // MMEasySwitch before the move
        int desktop;  // DesktopSwitch
        const char* hint;
        int easyAfter;
        bool menuOpenAfter;
    } cases[] = {
        {0, 0, "Desktop OFF", 0, true},
        {0, 1, "Desktop ON", 0, true},
        {2, 0, "Desktop OFF", 1, false},
        {2, 1, "Desktop ON", 1, false},
    };
    int x = 2;
    for (const Case& c : cases) {
        FakeShell s;
        MainForm& bar = StartShell(s);
        bar.Show();
        bar.DesktopSwitch.SetValue(c.desktop);
        bar.OpenStartMenu();
        bar.MMEasySwitch.SetValue(c.easy);
        if (c.easy == 2) s.forms.Get<MainMenu>().Show();  // opened by hovering
        ASSERT_TRUE(s.forms.Get<MainMenu>().Visible());
        // Straight to the switch: the (empty) desktop window may cover the
        // bar on the offscreen screen.
        QWidget* w = bar.DesktopSwitch.Widget();
        const QPoint p(x++, 4);
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_EQ(bar.FileName.Text(), c.hint) << c.easy << c.desktop;
        EXPECT_EQ(bar.MMEasySwitch.Value(), c.easyAfter) << c.easy << c.desktop;
        EXPECT_EQ(s.forms.Get<MainMenu>().Visible(), c.menuOpenAfter) << c.easy << c.desktop;
        s.Settle();
    }
}

// A hundred round trips leave nothing behind: no widget, no pending form.
TEST_F(MiniMode, AHundredCollapsesAndRestoresLeaveNothingBehind) {
    Bar()->Show();
    // One round trip first, so that every form that a cycle touches exists.
    DoubleClickBar();
    ClickMini();
    const int widgets = QApplication::allWidgets().size();
    // Every window shows the same icon object: the window system's copies of
    // an icon are cached per icon, so a new icon per window would pile up.
    const qint64 icon = Bar()->Window()->windowIcon().cacheKey();
    for (int i = 0; i < 100; ++i) {
        shell.forms.Get<zem::Run>().Show();
        DoubleClickBar();
        ASSERT_TRUE(shell.forms.IsLoaded<MainMini>()) << i;
        EXPECT_EQ(Mini()->Window()->windowIcon().cacheKey(), icon) << i;
        ClickMini();
        EXPECT_EQ(Bar()->Window()->windowIcon().cacheKey(), icon) << i;
        ASSERT_TRUE(shell.forms.IsLoaded<MainForm>()) << i;
        ASSERT_FALSE(shell.forms.IsLoaded<MainMini>()) << i;
    }
    shell.Settle();
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

}  // namespace
}  // namespace zem::test
