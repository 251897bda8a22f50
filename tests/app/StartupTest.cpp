// Start-up: the first run's defaults, the stored bar position and hover
// switch, the taskbar's load step and its error path.
#include "app/STARTUP.h"
#include "fakes/BarHarness.h"
#include "fakes/StoredValues.h"
#include "startmenu/MainMenu.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/MainForm.h"

#include <gtest/gtest.h>

namespace zem::test {
namespace {

TEST(Startup, FirstRunWritesDefaultsAndShowsTheBarAtTheTopLeft) {
    FakeShell shell;
    shell.clock.time = "9:41:07";
    shell.clock.date = "24/12/2026";
    // Asking for the form is enough to run the whole start-up. By the time Get returns, STARTUP
    // has been unloaded again, so the reference it gives is not kept.
    shell.forms.Get<STARTUP>();
    EXPECT_FALSE(shell.forms.IsLoaded<STARTUP>());
    ASSERT_TRUE(shell.forms.IsLoaded<MainForm>());
    MainForm& bar = shell.forms.Get<MainForm>();

    // The fake registry started empty, so these zeros were written by the start-up and are not
    // just what a missing value reads as.
    EXPECT_EQ(StoredDword(shell.registry, "Position"), 0u);
    EXPECT_EQ(StoredDword(shell.registry, "StartEasy"), 0u);

    EXPECT_TRUE(bar.Visible());
    EXPECT_FLOAT_EQ(bar.Left(), 0);
    EXPECT_FLOAT_EQ(bar.Top(), 0);
    EXPECT_EQ(bar.Clock.Caption(), "9:41:07");
    EXPECT_EQ(bar.Dater.Caption(), "24/12/2026");
    EXPECT_FALSE(bar.AlwaysTopTime.Enabled());
    EXPECT_TRUE(bar.ClockTimer.Enabled());
    EXPECT_EQ(bar.MMEasySwitch.Value(), 0);
    // Every key the start-up opened for reading or writing must be closed again by now.
    EXPECT_EQ(shell.registry.OpenHandles(), 0u);
    // The start-up window was never shown: only the bar got a window role.
    ASSERT_EQ(shell.windows.roles.size(), 1u);
    EXPECT_EQ(shell.windows.roles[0].first, bar.Window());
    EXPECT_EQ(shell.windows.roles[0].second, WindowRole::Dock);
    EXPECT_TRUE(shell.messages.shown.empty());
    shell.Settle();
}

TEST(Startup, StoredPositionPlacesTheBar) {
    struct Case {
        const char* what;
        std::function<void(FakeRegistry&)> store;
        float top;
        // The top is in twips and y is the same place in pixels, at 15 twips to the pixel: 3001 /
        // 15 = 200.07 gives 200, and 1500 / 15 gives 100.
        int y;
    } cases[] = {
        {"3001", [](FakeRegistry& r) { r.PutDword("Position", 3001); }, 3001, 200},
        {"6000", [](FakeRegistry& r) { r.PutDword("Position", 6000); }, 6000, 400},
        {"text not a number", [](FakeRegistry& r) { r.PutString("Position", "abc"); }, 0, 0},
        {"text number", [](FakeRegistry& r) { r.PutString("Position", "1500"); }, 1500, 100},
        {"binary", [](FakeRegistry& r) { r.Put("Position", REG_BINARY, "xy"); }, 0, 0},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        c.store(shell.registry);
        // A copy, not a pointer, because the start-up may replace the entry, as it does for the
        // binary case. Each case stores Position first, so Find does not give null here.
        const HiveValue before = *shell.registry.Find("Position");
        MainForm& bar = StartShell(shell);
        EXPECT_FLOAT_EQ(bar.Top(), c.top) << c.what;
        EXPECT_FLOAT_EQ(bar.Left(), 0) << c.what;
        // Top() could be right while the real window stands elsewhere, so the Qt window's own
        // position is checked as well.
        EXPECT_EQ(bar.Window()->pos(), QPoint(0, c.y)) << c.what;
        const HiveValue* after = shell.registry.Find("Position");
        // A stored value of any type is left as it was: only a missing one
        // (or one that reads as empty) gets the default.
        if (before.type == REG_BINARY)
            EXPECT_EQ(after->type, REG_DWORD) << c.what;
        else
            EXPECT_TRUE(*after == before) << c.what;
        shell.Settle();
    }
}

TEST(Startup, StoredHoverSwitch) {
    struct Case {
        const char* what;
        std::function<void(FakeRegistry&)> store;
        int value;
        // True when the stored value moves the switch away from 0. A stored 2 does so, while 7 and
        // "abc" are refused, leave it at 0 and therefore create no menu.
        bool menusMade;
    } cases[] = {
        {"1", [](FakeRegistry& r) { r.PutDword("StartEasy", 1); }, 1, true},
        {"2", [](FakeRegistry& r) { r.PutDword("StartEasy", 2); }, 2, true},
        {"7 is not a check-box value", [](FakeRegistry& r) { r.PutDword("StartEasy", 7); }, 0,
         false},
        {"text", [](FakeRegistry& r) { r.PutString("StartEasy", "abc"); }, 0, false},
        {"text one", [](FakeRegistry& r) { r.PutString("StartEasy", "1"); }, 1, true},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        c.store(shell.registry);
        MainForm& bar = StartShell(shell);
        EXPECT_EQ(bar.MMEasySwitch.Value(), c.value) << c.what;
        // A change of the switch closes the menus, which creates them hidden.
        EXPECT_EQ(shell.forms.IsLoaded<MainMenu>(), c.menusMade) << c.what;
        EXPECT_EQ(shell.forms.IsLoaded<ShortcutMain>(), c.menusMade) << c.what;
        EXPECT_EQ(shell.forms.IsLoaded<SettingMain>(), c.menusMade) << c.what;
        // Get creates a form that is not loaded, so it is asked only where the menu is known to
        // exist; otherwise the check would make the very form whose absence was just tested.
        if (c.menusMade) {
            EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible()) << c.what;
        }
        shell.Settle();
    }
}

TEST(Startup, TheBarsLoadStepReadsTheStoredSwitchEachTimeItIsMade) {
    FakeShell shell;
    MainForm& first = StartShell(shell);
    first.MMEasySwitch.SetValue(1);  // changed, never saved
    // The first bar is gone after this, so `first` must not be used below. The next Get makes a
    // new one and runs its load step again, this time without STARTUP.
    shell.forms.Unload<MainForm>();
    shell.Settle();
    MainForm& again = shell.forms.Get<MainForm>();
    // The 1 set on the old bar was lost with it: the registry still holds the 0 that the first
    // start wrote as the default.
    EXPECT_EQ(again.MMEasySwitch.Value(), 0);
    EXPECT_FALSE(again.AlwaysTopTime.Enabled());
    EXPECT_EQ(again.Dater.Caption(), shell.clock.date);
    EXPECT_EQ(again.Clock.Caption(), "");  // until the first tick
}

TEST(Startup, AFailureEarlyInTheBarsLoadStepIsReportedAndSkipsTheSwitch) {
    FakeShell shell;
    shell.registry.PutDword("StartEasy", 1);
    // The load step reads the date before the stored switch, so a failing date ends it before
    // StartEasy is applied. That is why the stored 1 must show as 0 below.
    shell.clock.failDate = true;
    shell.forms.Get<STARTUP>();
    // Exactly one message: the error must not be reported again further up.
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "Unrecognized error occurred in the startup.");
    EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
    MainForm& bar = shell.forms.Get<MainForm>();
    EXPECT_EQ(bar.MMEasySwitch.Value(), 0);
    // The start-up itself goes on: the bar is placed and shown.
    EXPECT_TRUE(bar.Visible());
    // Position was missing from this registry, so finding it shows that the default was still
    // written although the bar's load step failed.
    EXPECT_NE(shell.registry.Find("Position"), nullptr);
}

}  // namespace
}  // namespace zem::test
