// The clock and the date: the tick, the date toggle, the double click and
// the new day.
#include "startmenu/MainMenu.h"
#include "fakes/BarHarness.h"

namespace zem::test {
namespace {

const char kDateTime[] = "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl";

class Clock : public BarTest {
protected:
    void SetUp() override { StartBar(0); }
};

TEST_F(Clock, StartUpWritesBothCaptionsAndEveryTickWritesTheTime) {
    EXPECT_EQ(bar->Clock.Caption(), "12:00:00");
    EXPECT_EQ(bar->Dater.Caption(), "22/12/2026");
    EXPECT_TRUE(bar->ClockTimer.Enabled());
    EXPECT_EQ(bar->ClockTimer.Interval(), 1000);
    for (const char* t : {"12:00:01", "12:00:02", "12:00:02"}) {
        bar->Clock.SetCaption("stale");
        shell.clock.time = t;
        bar->ClockTimer.Fire();
        EXPECT_EQ(bar->Clock.Caption(), t);
    }
}

TEST_F(Clock, TheTimerTicksByItself) {
    shell.clock.time = "23:59:59";
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->Clock.Caption() == "23:59:59"; }, 3000));
}

TEST_F(Clock, AClickOnTheDateHidesItAndASecondShowsTodayAgain) {
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "");
    shell.clock.date = "23/12/2026";
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "23/12/2026");
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "");
}

TEST_F(Clock, AClickOnAStaleDateChangesNothing) {
    // Shortly after midnight, before a tick has written the new day.
    shell.clock.date = "23/12/2026";
    for (int i = 0; i < 3; ++i) {
        ClickOn(bar->Dater);
        EXPECT_EQ(bar->Dater.Caption(), "22/12/2026");
    }
    // The comparison is exact, also in case.
    bar->Dater.SetCaption("22 dec 2026");
    shell.clock.date = "22 Dec 2026";
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "22 dec 2026");
}

TEST_F(Clock, TheTickWritesTheNewDayWhileTheDateIsShown) {
    shell.clock.date = "23/12/2026";
    bar->ClockTimer.Fire();
    EXPECT_EQ(bar->Dater.Caption(), "23/12/2026");
    // Hidden stays hidden.
    ClickOn(bar->Dater);
    ASSERT_EQ(bar->Dater.Caption(), "");
    shell.clock.date = "24/12/2026";
    bar->ClockTimer.Fire();
    EXPECT_EQ(bar->Dater.Caption(), "");
}

TEST_F(Clock, ClicksCloseTheMenusAndLeaveTheTimeAlone) {
    for (Label* label : {&bar->Clock, &bar->Dater}) {
        bar->OpenStartMenu();
        ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
        shell.clock.time = "13:00:00";
        ClickOn(*label);
        EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible()) << label->Name().toStdString();
        EXPECT_EQ(bar->StartButCheck.Value(), 0);
        EXPECT_EQ(bar->Clock.Caption(), "12:00:00");
        EXPECT_TRUE(shell.launcher.runs.empty());
    }
}

TEST_F(Clock, ADoubleClickTogglesTheDateOnceAndOpensTheSettingsMinimised) {
    struct Case {
        Label MainForm::*label;
        const char* dateAfter;
    } cases[] = {
        {&MainForm::Dater, ""},             // shown -> hidden, once
        {&MainForm::Dater, "22/12/2026"},   // hidden -> shown, once
        {&MainForm::Clock, "22/12/2026"},   // the clock leaves the date alone
    };
    for (const Case& c : cases) {
        shell.launcher.runs.clear();
        bar->OpenStartMenu();
        DoubleClickOn(bar->*c.label);
        EXPECT_EQ(bar->Dater.Caption(), c.dateAfter);
        ASSERT_EQ(shell.launcher.runs.size(), 1u);
        EXPECT_EQ(shell.launcher.runs[0].commandLine, kDateTime);
        EXPECT_EQ(shell.launcher.runs[0].style, 2);
        // Closed by the Click that comes first.
        EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    }
}

TEST_F(Clock, AFailedStartOfTheSettingsIsShownAndTheBarGoesOn) {
    shell.launcher.failAll = true;
    DoubleClickOn(bar->Clock);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "File not found");
    shell.clock.time = "12:30:00";
    bar->ClockTimer.Fire();
    EXPECT_EQ(bar->Clock.Caption(), "12:30:00");
}

TEST_F(Clock, HoveringAppliesTheHoverRuleAndEmptiesTheHint) {
    for (Label* label : {&bar->Clock, &bar->Dater}) {
        bar->MMEasySwitch.SetValue(1);
        Hover(bar->StartButton);
        ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
        bar->FileName.SetText("something");
        Hover(*label);
        EXPECT_EQ(bar->MMEasySwitch.Value(), 1) << label->Name().toStdString();
        EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
        EXPECT_EQ(bar->FileName.Text(), "");
    }
}

TEST_F(Clock, TheOutlineSharesTheClocksRectangle) {
    EXPECT_EQ(bar->Shape1.Widget()->geometry(), bar->Clock.Widget()->geometry());
    EXPECT_TRUE(bar->Shape1.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The time is readable on its ground.
    const QPalette pal = bar->Clock.Widget()->palette();
    EXPECT_NE(pal.color(QPalette::WindowText), pal.color(QPalette::Window));
}

}  // namespace
}  // namespace zem::test
