// The seven quick-launch icons under real mouse events.
#include "startmenu/MainMenu.h"
#include "fakes/BarHarness.h"

namespace zem::test {
namespace {

// Tests the quick-launch icons from a table that pairs a pointer to each icon member with the
// command and style expected of it. The tests send mouse events to the bar, then read the outcome
// from its FileName hint and from the fakes in shell, which record program starts and message
// boxes. Those records outlast a loop pass, so a loop that counts entries clears its list first.
struct IconCase {
    Image MainForm::*icon;
    const char* command;
    int style;
};

// The command serves twice: as the hint expected on hovering and as the exact command line
// expected at the launcher.
const IconCase kIcons[] = {
    {&MainForm::QuickLnch1, "C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE", 3},
    {&MainForm::QuickLnch2, "NOTEPAD.EXE", 1},
    {&MainForm::QuickLnch3, "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", 1},
    {&MainForm::QuickLnch4, "DOSPRMPT.PIF", 1},
    {&MainForm::QuickLnch5, "EXPLORER.EXE", 3},
    {&MainForm::QuickLnch6, "WINFILE.EXE", 3},
    {&MainForm::QuickLnchVol, "SNDVOL32.EXE", 1},
};

class QuickLaunch : public BarTest {
protected:
    void SetUp() override { StartBar(0); }
};

TEST_F(QuickLaunch, EachIconNamesAndRunsItsCommandWithItsStyle) {
    for (const IconCase& c : kIcons) {
        Image& icon = bar->*c.icon;
        shell.launcher.runs.clear();
        // Moving over the clock empties the hint, so the text found next must come from this icon
        // and not from the previous pass.
        Hover(bar->Clock);
        ASSERT_EQ(bar->FileName.Text(), "");
        Hover(icon);
        EXPECT_EQ(bar->FileName.Text(), c.command) << c.command;
        QTest::mouseClick(icon.Widget(), Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_EQ(shell.launcher.runs.size(), 1u) << c.command;
        EXPECT_EQ(shell.launcher.runs[0].commandLine, c.command);
        EXPECT_EQ(shell.launcher.runs[0].style, c.style) << c.command;
        EXPECT_TRUE(shell.messages.shown.empty()) << c.command;
        // The hint stays after a successful start.
        EXPECT_EQ(bar->FileName.Text(), c.command);
    }
}

TEST_F(QuickLaunch, AMissingProgramIsReportedWithTheHintAndTheHintIsEmptied) {
    for (const IconCase& c : kIcons) {
        shell.messages.shown.clear();
        shell.launcher.failing = {c.command};
        QString hintWhileOpen;
        // Copies the hint while the box is open. After the click returns it is already empty,
        // which alone would not show whether the emptying came before or after the report.
        shell.messages.whileOpen = [&](const MessageCall&) { hintWhileOpen = bar->FileName.Text(); };
        ClickOn(bar->*c.icon);
        ASSERT_EQ(shell.messages.shown.size(), 1u) << c.command;
        EXPECT_EQ(shell.messages.shown[0].text, QString("File not found: ") + c.command);
        EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
        EXPECT_EQ(shell.messages.shown[0].title, "");
        // Emptied only once the box has been closed.
        EXPECT_EQ(hintWhileOpen, c.command);
        EXPECT_EQ(bar->FileName.Text(), "") << c.command;
    }
}

TEST_F(QuickLaunch, TheReportNamesWhatTheHintBoxShowsAtThatMoment) {
    shell.launcher.failAll = true;
    Hover(bar->QuickLnch3);
    // Changed between hover and click, so the report can only match if it reads the box and not
    // the icon's own command.
    bar->FileName.SetText("typed meanwhile");
    QTest::mouseClick(bar->QuickLnch3.Widget(), Qt::LeftButton);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "File not found: typed meanwhile");
}

TEST_F(QuickLaunch, AClickClosesTheOpenMenuBeforeTheStartAlsoWhenItFails) {
    for (bool fails : {false, true}) {
        shell.launcher.failAll = fails;
        bar->OpenStartMenu();
        MainMenu& menu = shell.forms.Get<MainMenu>();
        ASSERT_TRUE(menu.Visible());
        // Starts as true so that the failing pass succeeds only if the callback ran and saw the
        // menu hidden. A successful start is not expected to open a box, hence the check under
        // fails.
        bool menuShownAtStart = true;
        shell.messages.whileOpen = [&](const MessageCall&) { menuShownAtStart = menu.Visible(); };
        ClickOn(bar->QuickLnch4);
        EXPECT_FALSE(menu.Visible()) << fails;
        EXPECT_EQ(bar->StartButCheck.Value(), 0) << fails;
        if (fails) {
            EXPECT_FALSE(menuShownAtStart);
        }
    }
}

TEST_F(QuickLaunch, HoveringAppliesTheHoverRuleFirst) {
    bar->MMEasySwitch.SetValue(1);
    Hover(bar->StartButton);
    ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
    Hover(bar->QuickLnch5);
    // Hovering over the start button opened the menu, and closing it by this hover must leave the
    // switch at 1, ready for the next one.
    EXPECT_EQ(bar->MMEasySwitch.Value(), 1);
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(bar->FileName.Text(), "EXPLORER.EXE");
}

TEST_F(QuickLaunch, ThePressMovesAnIconTwentyTwipsWhileHeld) {
    for (const IconCase& c : kIcons) {
        Image& icon = bar->*c.icon;
        const float left = icon.Left();
        const QPoint px = icon.Widget()->pos();
        // Both buttons are measured against the same resting position, so a release that failed to
        // restore it would also spoil the second pass.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            QTest::mousePress(icon.Widget(), button, {}, QPoint(5, 5));
            EXPECT_FLOAT_EQ(icon.Left(), left + 20) << c.command;
            EXPECT_FLOAT_EQ(icon.Top(), 20) << c.command;
            // At 15 twips per pixel, 20 twips are 1.33 pixels, seen as a shift of one whole pixel.
            EXPECT_EQ(icon.Widget()->pos(), px + QPoint(1, 1)) << c.command;
            EXPECT_EQ(icon.Widget()->size(), QSize(32, 32)) << c.command;
            QTest::mouseRelease(icon.Widget(), button, {}, QPoint(5, 5));
            EXPECT_FLOAT_EQ(icon.Left(), left) << c.command;
            EXPECT_FLOAT_EQ(icon.Top(), 0) << c.command;
            EXPECT_EQ(icon.Widget()->pos(), px) << c.command;
        }
    }
}

}  // namespace
}  // namespace zem::test
