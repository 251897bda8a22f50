// The bar: its layout, the hint box texts under the mouse, and the hint box
// as a command box.
#include "fakes/BarHarness.h"
#include "startmenu/MainMenu.h"
#include "taskbar/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// The bar as the start-up leaves it, without waiting for its window.
class Bar : public BarTest {
protected:
    // The window is not shown here. Tests that send mouse or key events call bar->Show()
    // themselves.
    void SetUp() override { bar = &StartShell(shell); }
};

TEST_F(Bar, EveryControlSitsAtItsPlace) {
    // The rectangles are pixels relative to the parent widget. The 32 px icons stand 24 px apart
    // and so overlap by 8, and they reach below the client area, which is 23 px high.
    // StartButCheck at x 1584 lies beyond the right edge of the 1024 px bar.
    struct Case {
        Control* c;
        QRect px;
    } cases[] = {
        {&bar->MMEasySwitch, {8, 0, 17, 25}},   {&bar->StartButton, {24, 0, 60, 30}},
        {&bar->QuickLnch1, {96, 0, 32, 32}},    {&bar->QuickLnch2, {120, 0, 32, 32}},
        {&bar->QuickLnch3, {144, 0, 32, 32}},   {&bar->QuickLnch4, {168, 0, 32, 32}},
        {&bar->QuickLnch5, {192, 0, 32, 32}},   {&bar->QuickLnch6, {216, 0, 32, 32}},
        {&bar->AlwaysTopSwitch, {256, 0, 17, 25}}, {&bar->FileName, {272, 0, 420, 25}},
        {&bar->DesktopSwitch, {696, 0, 17, 25}}, {&bar->QuickLnchVol, {720, 0, 32, 32}},
        {&bar->Clock, {744, 0, 57, 25}},        {&bar->Shape1, {744, 0, 57, 25}},
        {&bar->Dater, {808, 0, 73, 25}},        {&bar->StartButCheck, {1584, 0, 6, 25}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.c->Widget()->geometry(), c.px) << c.c->Name().toStdString();
    // As wide as the (fake) 1024 px screen, inside a one-pixel border.
    EXPECT_EQ(bar->Client()->geometry(), QRect(1, 1, 1022, 23));
    EXPECT_EQ(bar->Window()->size(), QSize(1024, 25));
    // This check box is never seen by the user; it holds whether the start menu is open, 1 for
    // open and 0 for closed.
    EXPECT_FALSE(bar->StartButCheck.Visible());
    EXPECT_EQ(bar->AlwaysTopSwitch.Caption(), "Check1");
    EXPECT_EQ(bar->DesktopSwitch.ToolTipText(), "Desktop");
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_EQ(bar->Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(bar->Clock.Widget()->palette().color(QPalette::Window), QColor(0x80, 0x80, 0xFF));
    EXPECT_EQ(bar->FileName.Widget()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_FALSE(bar->StartButton.Picture().isNull());
    EXPECT_FALSE(bar->Window()->windowIcon().isNull());
}

// The bar spans the screen, narrower or wider, and nothing on it moves.
TEST(BarWidth, SpansTheScreenAndTheControlsStay) {
    // At 800 px the date field, which begins at x 808, falls outside the bar and still must not
    // move.
    for (const int width : {800, 1920, 3840}) {
        SCOPED_TRACE(width);
        FakeShell shell;
        // The width has to be set before StartShell, which creates the bar and sizes it to the
        // screen.
        shell.screen.widthPx = width;
        MainForm& bar = StartShell(shell);
        EXPECT_EQ(bar.Window()->size(), QSize(width, 25));
        // Form sizes are in twips, 15 to the pixel, so 800 px gives 12000.
        EXPECT_EQ(bar.Width(), width * 15.0f);
        EXPECT_EQ(bar.Dater.Widget()->geometry(), QRect(808, 0, 73, 25));
        EXPECT_EQ(bar.StartButton.Widget()->geometry(), QRect(24, 0, 60, 30));
    }
}

TEST_F(Bar, TheHintBoxNamesWhatIsUnderTheMouse) {
    bar->Show();
    struct Case {
        Control* c;
        int value;  // for switches: the value before the move; -1 otherwise
        const char* hint;
    } cases[] = {
        {&bar->QuickLnch1, -1, "C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE"},
        {&bar->QuickLnch2, -1, "NOTEPAD.EXE"},
        {&bar->QuickLnch3, -1, "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE"},
        {&bar->QuickLnch4, -1, "DOSPRMPT.PIF"},
        {&bar->QuickLnch5, -1, "EXPLORER.EXE"},
        {&bar->QuickLnch6, -1, "WINFILE.EXE"},
        {&bar->QuickLnchVol, -1, "SNDVOL32.EXE"},
        {&bar->Clock, -1, ""},
        {&bar->Dater, -1, ""},
        {&bar->FileName, -1, ""},
        {&bar->MMEasySwitch, 0, "Open Start Menu without clicking OFF"},
        {&bar->MMEasySwitch, 1, "Open Start Menu without clicking ON"},
        {&bar->MMEasySwitch, 2, "Open Start Menu without clicking ON"},
        {&bar->DesktopSwitch, 0, "Desktop OFF"},
        {&bar->AlwaysTopSwitch, 0, "Always on top OFF"},
        {&bar->AlwaysTopSwitch, 1, "Always on top ON"},
    };
    for (const Case& c : cases) {
        // The box is filled first, so that an empty hint, as for the clock, proves that the move
        // cleared it.
        bar->FileName.SetText("something");
        if (c.value >= 0) {
            // The cast is valid because only rows for the three switches have a value of 0 or
            // more.
            auto* box = static_cast<CheckBox*>(c.c);
            box->SetValue(c.value);
        }
        Hover(*c.c);
        // The hint tells on from off and not the exact value: the hover switch at 1 and at 2 both
        // read ON.
        EXPECT_EQ(bar->FileName.Text(), c.hint) << c.c->Name().toStdString() << " " << c.value;
        // The switch goes back to 0 so that one row's state cannot change how the bar reacts to
        // the mouse in the next.
        if (c.value >= 0) static_cast<CheckBox*>(c.c)->SetValue(0);
    }
    // From an icon to the empty part of the bar.
    Hover(bar->QuickLnch2);
    EXPECT_EQ(bar->FileName.Text(), "NOTEPAD.EXE");
    Hover(bar->Client(), QPoint(1200, 10));
    EXPECT_EQ(bar->FileName.Text(), "");
}

TEST_F(Bar, TheHoverRuleRunsBeforeTheHintExceptOnTheKeeperSwitch) {
    bar->Show();
    MainMenu& menu = shell.forms.Get<MainMenu>();
    // A menu opened by hovering: the switch at 2, the menu shown.
    bar->MMEasySwitch.SetValue(2);
    menu.Show();
    // Together with the two lines above this builds by hand the state that a real hover opening
    // leaves: switch at 2, menu visible, flag at 1.
    bar->StartButCheck.SetValue(1);
    // The keeper switch is the exception: it shows its hint but leaves the menu open and the hover
    // switch at 2.
    Hover(bar->AlwaysTopSwitch);
    EXPECT_EQ(bar->FileName.Text(), "Always on top OFF");
    EXPECT_EQ(bar->MMEasySwitch.Value(), 2);
    EXPECT_TRUE(menu.Visible());

    // The desktop switch follows the general rule. The menu closes and the hover switch drops from
    // 2 to 1, ready to open again, and the hint still has to be in the box afterwards.
    Hover(bar->DesktopSwitch);
    EXPECT_EQ(bar->FileName.Text(), "Desktop OFF");
    EXPECT_EQ(bar->MMEasySwitch.Value(), 1);
    EXPECT_FALSE(menu.Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
}

TEST_F(Bar, ClickingTheHintBoxEmptiesItAndClosesTheMenus) {
    bar->Show();
    MainMenu& menu = shell.forms.Get<MainMenu>();
    menu.Show();
    // The submenu flag is raised without opening a submenu, to show that the click resets the flag
    // itself.
    menu.ShortCutShow.SetValue(1);
    bar->StartButCheck.SetValue(1);
    bar->FileName.SetText("NOTEPAD.EXE");
    QTest::mouseClick(bar->FileName.Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_FALSE(menu.Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    EXPECT_EQ(menu.ShortCutShow.Value(), 0);
    EXPECT_EQ(shell.windows.focusTaken, 1);  // a dock gets focus only when asked
}

TEST_F(Bar, EnterRunsTheTypedCommand) {
    bar->Show();
    QLineEdit* edit = bar->FileName.Edit();
    edit->setFocus();
    QTest::keyClicks(edit, "NOTEPAD.EXE");
    // A command that starts is recorded in runs, empties the box and gives the keyboard focus
    // back.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(shell.launcher.runs.size(), 1u);
    EXPECT_EQ(shell.launcher.runs[0].commandLine, "NOTEPAD.EXE");
    EXPECT_EQ(shell.launcher.runs[0].style, 1);
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_EQ(shell.windows.focusReturned, 1);

    // A command that cannot start stays in the box, and nothing is shown.
    shell.launcher.failing.insert("NOSUCH.EXE /X");
    // The typed text lands in an empty box because the successful run before cleared it. Otherwise
    // it would be added to the old command.
    QTest::keyClicks(edit, "NOSUCH.EXE /X");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(bar->FileName.Text(), "NOSUCH.EXE /X");
    // The count stays at 1 because the fake does not add a failed start to runs.
    EXPECT_EQ(shell.launcher.runs.size(), 1u);

    // Enter in the empty box tries the empty command line; nothing happens.
    bar->FileName.SetText("");
    // The text "NOSUCH.EXE /X" was still in the box, so it had to be cleared first to reach the
    // empty case.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(bar->FileName.Text(), "");
    EXPECT_TRUE(shell.messages.shown.empty());
}

TEST_F(Bar, EnterOpensADocumentThatIsNoProgramAndTabCompletesAName) {
    bar->Show();
    QLineEdit* edit = bar->FileName.Edit();
    edit->setFocus();
    shell.files.AddFiles("C:\\DOCS", {"notes.txt"});
    // The path is made to fail as a program, which sends Enter on to its second step, opening the
    // text as a document.
    shell.launcher.failing.insert("C:\\DOCS\\notes.txt");
    QTest::keyClicks(edit, "C:\\DOCS\\notes.txt");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(shell.launcher.opens.size(), 1u);
    EXPECT_EQ(shell.launcher.opens[0], "C:\\DOCS\\notes.txt");
    EXPECT_EQ(bar->FileName.Text(), "");

    // Tab completes from the launcher's names and runs nothing.
    shell.launcher.programNames = {"gedit", "firefox"};
    QTest::keyClicks(edit, "ged");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(bar->FileName.Text(), "gedit");
    // Tab normally moves the focus to the next widget. The box has to use up the key itself, or
    // typing could not go on after a completion.
    EXPECT_EQ(edit->window()->focusWidget(), edit) << "the Tab moves no focus";
    EXPECT_TRUE(shell.launcher.runs.empty());
    // attempts also holds tries that failed, so it would reveal a start caused by Tab even if runs
    // stayed empty.
    EXPECT_EQ(shell.launcher.attempts.size(), 1u) << "only the document's own try";
}

}  // namespace
}  // namespace zem::test
