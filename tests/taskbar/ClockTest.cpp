// The clock and the date: the tick, the date toggle, the double click and
// the new day.
#include "startmenu/MainMenu.h"
#include "fakes/BarHarness.h"

#include <QAccessible>
#include <QFontMetrics>

namespace zem::test {
namespace {

// The command that opens the Windows date and time settings; the tests compare it as a whole.
const char kDateTime[] = "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl";

// Each test starts with the bar at the top and the fake clock at the captions checked first.
// Setting shell.clock changes nothing on screen by itself: a caption follows only when ClockTimer
// fires or the date is clicked. The tests use that gap to tell apart what a tick writes and what a
// click writes.
class Clock : public BarTest {
protected:
    void SetUp() override { StartBar(0); }
};

TEST_F(Clock, StartUpWritesBothCaptionsAndEveryTickWritesTheTime) {
    EXPECT_EQ(bar->Clock.Caption(), "12:00:00");
    EXPECT_EQ(bar->Dater.Caption(), "22/12/2026");
    EXPECT_TRUE(bar->ClockTimer.Enabled());
    EXPECT_EQ(bar->ClockTimer.Interval(), 1000);
    // The third value repeats the second. With the caption made stale before each tick, a timer
    // that wrote only when the time had changed would fail on it.
    for (const char* t : {"12:00:01", "12:00:02", "12:00:02"}) {
        bar->Clock.SetCaption("stale");
        shell.clock.time = t;
        bar->ClockTimer.Fire();
        EXPECT_EQ(bar->Clock.Caption(), t);
    }
}

TEST_F(Clock, TheTimerTicksByItself) {
    shell.clock.time = "23:59:59";
    // The one test that waits for the real timer. It ticks every 1000 milliseconds, so the limit
    // of 3000 leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->Clock.Caption() == "23:59:59"; }, 3000));
}

TEST_F(Clock, AClickOnTheDateHidesItAndASecondShowsTodayAgain) {
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "");
    // Changed while the date is hidden, so the next click must ask the clock again and cannot
    // bring back the old text.
    shell.clock.date = "23/12/2026";
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "23/12/2026");
    ClickOn(bar->Dater);
    EXPECT_EQ(bar->Dater.Caption(), "");
}

TEST_F(Clock, AClickOnAStaleDateChangesNothing) {
    // Shortly after midnight, before a tick has written the new day.
    shell.clock.date = "23/12/2026";
    // A click hides the date if the caption equals today's and writes it if the caption is empty.
    // "22/12/2026" against "23/12/2026" is neither, so repeated clicks leave it as it is.
    for (int i = 0; i < 3; ++i) {
        ClickOn(bar->Dater);
        EXPECT_EQ(bar->Dater.Caption(), "22/12/2026");
    }
    // The comparison is exact, also in case.
    bar->Dater.SetCaption("22 dec 2026");
    shell.clock.date = "22 Dec 2026";
    // "22 dec" and "22 Dec" differ only in one letter's case, and that is enough for the caption
    // to count as stale.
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
    // The empty caption is the only sign that the date is hidden, so a tick must not fill it in
    // when the day changes.
    bar->ClockTimer.Fire();
    EXPECT_EQ(bar->Dater.Caption(), "");
}

TEST_F(Clock, ClicksCloseTheMenusAndLeaveTheTimeAlone) {
    for (Label* label : {&bar->Clock, &bar->Dater}) {
        bar->OpenStartMenu();
        ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
        // The clock moves on but no tick follows, so a changed caption below could come only from
        // the click.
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
    // The cases depend on their order: the first hides the date, the second starts from that and
    // shows it, and the third must find it shown.
    for (const Case& c : cases) {
        shell.launcher.runs.clear();
        bar->OpenStartMenu();
        // A double click delivers a Click first and then the double click. Only the Click may
        // toggle the date; if both did, it would end where it began.
        DoubleClickOn(bar->*c.label);
        EXPECT_EQ(bar->Dater.Caption(), c.dateAfter);
        ASSERT_EQ(shell.launcher.runs.size(), 1u);
        EXPECT_EQ(shell.launcher.runs[0].commandLine, kDateTime);
        // Style 2 starts the program minimised.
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
    // The failure is reported in a message and goes no further: the next tick must still write the
    // time.
    shell.clock.time = "12:30:00";
    bar->ClockTimer.Fire();
    EXPECT_EQ(bar->Clock.Caption(), "12:30:00");
}

TEST_F(Clock, HoveringAppliesTheHoverRuleAndEmptiesTheHint) {
    for (Label* label : {&bar->Clock, &bar->Dater}) {
        bar->MMEasySwitch.SetValue(1);
        // With the switch at 1 this hover opens the menu and sets the switch to 2, so the 1
        // expected below shows that the label's hover rule has run.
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
    // The outline covers the whole clock, so without this attribute it would take the clicks and
    // hovers meant for the label.
    EXPECT_TRUE(bar->Shape1.Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The time is readable on its ground.
    const QPalette pal = bar->Clock.Widget()->palette();
    EXPECT_NE(pal.color(QPalette::WindowText), pal.color(QPalette::Window));
}

// The labels keep their sizes; a wide caption gets a smaller font, just
// small enough, and a narrow one the full 12 points again.
TEST_F(Clock, ATextTooWideForItsLabelIsDrawnSmallerButWhole) {
    struct Case {
        Label* label;
        const char* text;
    } cases[] = {
        {&bar->Clock, "12:58:58 PM"}, {&bar->Clock, "11:58:58 PM"}, {&bar->Clock, "4:15:41 PM"},
        {&bar->Clock, "16:15:41"},
        {&bar->Clock, "오후 12:58:58"},  {&bar->Dater, "22/12/2026"},  {&bar->Dater, "12/22/26"},
        {&bar->Dater, "2026-12-22"},    {&bar->Dater, "22. 12. 2026."},
    };
    const QSize clockSize = bar->Clock.Widget()->size();
    const QSize dateSize = bar->Dater.Widget()->size();
    for (const Case& c : cases) {
        c.label->SetCaption(c.text);
        QWidget* w = c.label->Widget();
        // Measured with the font the label chose for this caption, not with the nominal 12 points.
        const QFontMetrics fm(w->font());
        // A pixel is left beside the outline over the label's edge.
        EXPECT_LE(fm.horizontalAdvance(c.text), w->width() - 2) << c.text;
        EXPECT_LE(fm.height(), w->height()) << c.text;
        // Just small enough: a quarter point more would not fit (or it is 12).
        QFont larger = w->font();
        // The label picks the largest size that fits, to a quarter point. At 12 points, the upper
        // limit, there is nothing larger to try, so the check is skipped.
        larger.setPointSizeF(larger.pointSizeF() + 0.25);
        if (w->font().pointSizeF() < 12) {
            EXPECT_GT(QFontMetrics(larger).horizontalAdvance(c.text), w->width() - 2) << c.text;
        }
    }
    EXPECT_EQ(bar->Clock.Widget()->size(), clockSize);
    EXPECT_EQ(bar->Dater.Widget()->size(), dateSize);
    // A wide text followed by a narrow one shows that the size is worked out anew for each caption
    // and does not stay small.
    bar->Clock.SetCaption("12:58:58 PM");
    EXPECT_LT(bar->Clock.Widget()->font().pointSizeF(), 12.0) << "too wide at 12 points";
    bar->Clock.SetCaption("1:00");
    EXPECT_EQ(bar->Clock.Widget()->font().pointSizeF(), 12.0);
    EXPECT_EQ(bar->Clock.Widget()->font().family(), VbFont("Impact", 12).family());
    EXPECT_TRUE(bar->Clock.Widget()->font().bold());
}

// Screen readers and UI test tools find every control by a name.
TEST_F(Clock, EveryControlHasAnAccessibleName) {
    auto nameOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible interface gives an empty name, which the loop at the end
        // reports as a failure.
        return a ? a->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(nameOf(bar->StartButton.Widget()), "StartButton");
    EXPECT_EQ(nameOf(bar->QuickLnch1.Widget()), "QuickLnch1");
    EXPECT_EQ(nameOf(bar->DesktopSwitch.Widget()), "Desktop");  // its hint text
    EXPECT_EQ(nameOf(bar->FileName.Widget()), "FileName");
    EXPECT_EQ(nameOf(bar->AlwaysTopSwitch.Widget()), "Check1");  // its caption
    shell.clock.time = "9:41:07";
    bar->ClockTimer.Fire();
    EXPECT_EQ(nameOf(bar->Clock.Widget()), "9:41:07");
    // With no caption left to read out, the name falls back to the control's own name, so a hidden
    // date can still be found.
    bar->Dater.SetCaption(QString());
    EXPECT_EQ(nameOf(bar->Dater.Widget()), "Dater");
    // Goes through the children themselves, so a control added to the bar later is checked without
    // being listed here.
    for (QWidget* w : bar->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(nameOf(w).isEmpty()) << w->objectName().toStdString();
}

}  // namespace
}  // namespace zem::test
