// The bar's tray area: hosted at the bar's load unless the hive's Tray
// value is 0, sized to the icons the platform reports and kept at the bar's
// right end (the screen's, where the bar reaches past it), never over the
// date; given up when the bar unloads.
#include "fakes/BarHarness.h"
#include "taskbar/MainForm.h"
#include "taskbar/MainMini.h"

#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

class TrayArea : public BarTest {};

TEST_F(TrayArea, IsSizedToItsIconsAtTheRightEndOfWhatTheScreenShows) {
    struct Case {
        double screenPx;
        int icons;
        int left;  // px from the bar's inside; -1 hidden
    } cases[] = {
        {1024, 0, -1},
        {1024, 1, 1022 - 23},      // the bar spans the screen: its inside is 1022 px
        {1024, 3, 1022 - 3 * 23},
        {1920, 2, 1918 - 2 * 23},
        {900, 2, 881},             // never over the date (13215 twips)
    };
    for (const Case& c : cases) {
        FakeShell s;
        s.screen.widthPx = c.screenPx;
        MainForm& b = StartBarOn(s, 0);
        ASSERT_EQ(s.tray.hosts, 1);
        EXPECT_EQ(s.tray.area, b.TrayArea.Widget());
        EXPECT_EQ(s.tray.slot, 23);  // as high as the bar's inside
        s.tray.SetCount(c.icons);
        if (c.left < 0) {
            EXPECT_FALSE(b.TrayArea.Visible()) << c.screenPx << " " << c.icons;
        } else {
            EXPECT_TRUE(b.TrayArea.Visible()) << c.screenPx << " " << c.icons;
            EXPECT_EQ(b.TrayArea.Widget()->geometry(), QRect(c.left, 0, c.icons * 23, 23))
                << c.screenPx << " " << c.icons;
        }
        s.Settle();
    }
}

// The task list takes the room between the date and the tray.
TEST_F(TrayArea, TheTaskListEndsWhereTheTrayBegins) {
    StartBar(0);
    ASSERT_TRUE(bar->TaskList.Visible());
    EXPECT_EQ(bar->TaskList.Widget()->geometry(), QRect(881, 0, 1022 - 881, 23));
    shell.tray.SetCount(2);
    EXPECT_EQ(bar->TaskList.Widget()->geometry(), QRect(881, 0, 1022 - 881 - 46, 23));
    EXPECT_EQ(bar->TrayArea.Widget()->geometry().left(), 1022 - 46);
    shell.tray.SetCount(0);
    EXPECT_EQ(bar->TaskList.Widget()->geometry().width(), 1022 - 881);
}

TEST_F(TrayArea, TheHiveValueTurnsItOffAndOnlyANumberZeroDoes) {
    struct Case {
        const char* value;  // nullptr: none stored
        bool hosted;
    } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"abc", true}};
    for (const Case& c : cases) {
        FakeShell s;
        if (c.value && QByteArray(c.value) == "0") s.registry.PutDword("Tray", 0);
        else if (c.value && QByteArray(c.value) == "1") s.registry.PutDword("Tray", 1);
        else if (c.value) s.registry.PutString("Tray", c.value);
        MainForm& b = StartBarOn(s, 0);
        EXPECT_EQ(s.tray.hosts, c.hosted ? 1 : 0) << (c.value ? c.value : "none");
        EXPECT_FALSE(b.TrayArea.Visible());
        s.Settle();
    }
}

TEST_F(TrayArea, ATrayThatCannotBeHostedShowsNothingAndIsNotGivenUp) {
    shell.tray.refuse = true;
    StartBar(0);
    shell.tray.SetCount(2);  // nothing listens
    EXPECT_FALSE(bar->TrayArea.Visible());
    shell.forms.Unload<MainForm>();
    shell.Settle();
    EXPECT_EQ(shell.tray.unhosts, 0);
}

TEST_F(TrayArea, MiniModeGivesTheTrayUpAndTheNewBarHostsItAgain) {
    StartBar(0);
    shell.tray.SetCount(1);
    test::DoubleClick(bar->Client(), QPoint(1200, 10));
    shell.Settle();
    ASSERT_NE(shell.forms.Peek<MainMini>(), nullptr);
    EXPECT_EQ(shell.tray.unhosts, 1);
    EXPECT_EQ(shell.tray.area, nullptr);
    shell.forms.Get<MainMini>().on.Click();
    shell.Settle();
    EXPECT_EQ(shell.tray.hosts, 2);
    ASSERT_NE(shell.forms.Peek<MainForm>(), nullptr);
    EXPECT_EQ(shell.tray.area, shell.forms.Peek<MainForm>()->TrayArea.Widget());
}

}  // namespace
}  // namespace zem::test
