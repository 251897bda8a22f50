// The shutdown dialog and the countdown strip: the dialog's look, the four
// choices and a typed text, the recovery path when the shutdown command
// cannot start, the clearing of the screen, the countdown's ticks and its
// abort, and the settings saved on every load of the strip.
#include "app/STARTUP.h"
#include "desktop/QuickDesktop.h"
#include "taskbar/MenuState.h"
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "fakes/FakePlatform.h"
#include "fakes/StoredValues.h"
#include "shutdown/Countdown.h"
#include "shutdown/Shutdown.h"
#include "shutdown/Shutting.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/BarHarness.h"
#include "taskbar/MainForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace zem::test {
namespace {

// Expected text of the critical box for a shutdown command that fails, both from the dialog and
// from a countdown tick. It is compared character by character, so a change to the shown wording
// has to be made here too.
const QString kTurnOff =
    "Shut down all programs and turn off computer. Windows cannot shutdown the computer, because "
    "it doesn't have enough available memory.";
const QString kRestartSorry =
    "Sorry, 'Restart' will be ready in the next version. If you don't wan't to use 'Shutdown', "
    "end all programs, and choose 'Quit Zembrel'. Then press Ctrl+Alt+Del twice.";

// The caption is read as a number and lowered by one. The flag is true just where the result is
// exactly 0: "1" gives "0" and true, while "0" goes on to "-1" with false. Blanks around the
// number are accepted, as " 5 " gives "4", but "4x" and an empty caption throw.
TEST(NextCountdown, Table) {
    struct Case {
        QString caption;
        std::optional<CountdownStep> next;  // nothing: the caption is not a number
    } cases[] = {
        {"10", CountdownStep{"9", false}}, {"2", CountdownStep{"1", false}},
        {"1", CountdownStep{"0", true}},   {"0", CountdownStep{"-1", false}},
        {" 5 ", CountdownStep{"4", false}}, {"1.5", CountdownStep{"0.5", false}},
        {"-3", CountdownStep{"-4", false}}, {"", std::nullopt},
        {"Aborted!", std::nullopt},         {"4x", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.next) {
            EXPECT_EQ(NextCountdown(c.caption), *c.next) << c.caption.toStdString();
        } else {
            EXPECT_THROW(NextCountdown(c.caption), Error) << c.caption.toStdString();
        }
    }
}

// A click that may end the program is raised straight through the runtime
// (ShutPic.Raise), so that the end unwinds no Qt event delivery.
class ShutdownDialog : public ::testing::Test {
protected:
    // The bar's place, here 6000 twips, and the value of MMEasySwitch are the live state that the
    // strip later saves as Position and StartEasy.
    void SetUp() override {
        bar = &StartBarOn(shell, 6000);
        shell.forms.Get<MainForm>().MMEasySwitch.SetValue(1);
    }
    // Lets the forms a test has unloaded be freed while the shell still exists.
    void TearDown() override { shell.Settle(); }
    Shutdown& Open() {
        CloseMenus(shell.forms);
        Shutdown& d = shell.forms.Get<Shutdown>();
        d.Show();
        return d;
    }
    // Picking an item from the list, as the user does.
    void Pick(Shutdown& d, const QString& choice) {
        // findText gives -1 for a text that is not in the list. A failed ASSERT leaves just this
        // helper and not the calling test, which then goes on with the old choice.
        const int i = d.ShutCombo.Combo()->findText(choice);
        ASSERT_GE(i, 0) << choice.toStdString();
        d.ShutCombo.Combo()->setCurrentIndex(i);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is sent by hand to make this a pick.
        Q_EMIT d.ShutCombo.Combo()->activated(i);
        ASSERT_EQ(d.ShutCombo.Text(), choice);
    }
    FakeShell shell;
    // Points into the shell's forms and owns nothing; it is good as long as the bar stays loaded.
    MainForm* bar = nullptr;
};

// Forms are laid out in twips and widgets in pixels, at 15 twips a pixel: 6000 x 2295 twips give
// the 400 x 153 client area, and the picture at pixel (40, 16) stands at (600, 240) twips.
TEST_F(ShutdownDialog, LooksAsLaidOut) {
    Shutdown& d = Open();
    EXPECT_EQ(d.Caption(), "Shutdown");
    EXPECT_EQ(d.GetBorderStyle(), BorderStyle::FixedDialog);
    EXPECT_EQ(d.Client()->size(), QSize(400, 153));  // 6000 x 2295 twips
    EXPECT_EQ(d.Window()->minimumSize(), d.Window()->maximumSize()) << "not resizable";
    EXPECT_FALSE(d.Window()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(d.Window()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.Window()->windowIcon().isNull());
    EXPECT_EQ(d.Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    // Centred on the 1024 x 768 screen (the frame is not known before the
    // first showing).
    EXPECT_EQ(d.Left(), (1024 * 15 - 6000) / 2.f);
    // 768 pixels are 11520 twips, so the top is (11520 - 2295) / 2 = 4612.5. A half is exact in a
    // float, so plain equality holds.
    EXPECT_EQ(d.Top(), (768 * 15 - 2295) / 2.f);

    EXPECT_EQ(d.ShutText.Caption(), "What do you wan't me to do?");
    EXPECT_EQ(d.ShutText.Widget()->geometry(), QRect(112, 16, 249, 25));
    EXPECT_DOUBLE_EQ(d.ShutText.Widget()->font().pointSizeF(), 13.5);
    EXPECT_EQ(d.ShutCombo.Widget()->geometry(), QRect(112, 48, 241, 21));
    EXPECT_EQ(d.ShutCombo.Widget()->palette().color(QPalette::Base), QColor(0x80, 0x80, 0xFF));
    EXPECT_TRUE(d.ShutCombo.Combo()->isEditable());
    EXPECT_EQ(d.ShutPic.Widget()->geometry(), QRect(40, 16, 61, 55));
    EXPECT_FALSE(d.ShutPic.Picture().isNull());
    EXPECT_EQ(d.ShutText2.Caption(),
              "NOTE: Don't  quit  Zembrel,  unless  you  have  another shell running. You   can  "
              "also  start  a  shell, if  you   have a program like Windows Explorer or  MS-DOS "
              "Prompt running right now. Programs cannot be started   without  a  shell,  and  "
              "you  will  have to reboot your system.");
    EXPECT_EQ(d.ShutText2.Widget()->geometry(), QRect(40, 80, 321, 57));
    EXPECT_EQ(d.ShutText2.Widget()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));

    // The list and the text after every load.
    EXPECT_EQ(d.ShutCombo.Text(), "Shutdown");
    // An ASSERT, because the loop below reads four items by index.
    ASSERT_EQ(d.ShutCombo.ListCount(), 4);
    const QStringList items = {"Shutdown", "Restart", "Timed shutdown", "Quit Zembrel"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.ShutCombo.List(i), items[i]);
}

// An edit by key raises Change, and the text is then "Shutdown" again whatever was typed. Both an
// insertion and a deletion are tried, since either could otherwise leave a text that matches none
// of the choices.
TEST_F(ShutdownDialog, TypingPutsShutdownBackAndPickingKeepsTheChoice) {
    Shutdown& d = Open();
    Pick(d, "Quit Zembrel");
    QLineEdit* edit = d.ShutCombo.Combo()->lineEdit();
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(d.ShutCombo.Text(), "Shutdown");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(d.ShutCombo.Text(), "Shutdown");
    Pick(d, "Restart");
    EXPECT_EQ(d.ShutCombo.Text(), "Restart") << "picking does not raise Change";
}

// The arrow keys step from the choice the box shows: the first Down from the
// opening "Shutdown" is "Restart", also after typing put "Shutdown" back.
TEST_F(ShutdownDialog, TheArrowKeysStepFromTheShownChoice) {
    Shutdown& d = Open();
    QComboBox* box = d.ShutCombo.Combo();
    ASSERT_EQ(d.ShutCombo.Text(), "Shutdown");
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(d.ShutCombo.Text(), "Restart");
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(d.ShutCombo.Text(), "Timed shutdown");
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(d.ShutCombo.Text(), "Restart");

    Pick(d, "Quit Zembrel");
    // The key goes to the line edit, as typing does, while the arrow keys are sent to the box. The
    // item picked before was the last one, so if the box still stood there, the next Down would
    // have nowhere to go; "Restart" shows that the current item went back to the first along with
    // the text.
    QTest::keyClick(box->lineEdit(), Qt::Key_X);  // typing puts "Shutdown" back
    ASSERT_EQ(d.ShutCombo.Text(), "Shutdown");
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(d.ShutCombo.Text(), "Restart");
}

TEST_F(ShutdownDialog, ThePicturePressesAtAbsolutePlaces) {
    Shutdown& d = Open();
    d.ShutCombo.Combo()->setEditText("none of the choices");  // the click does nothing
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(d.ShutPic.Widget(), b, {}, QPoint(10, 10));
        // The press puts the picture at 610, ten twips right of its resting 600. That is less than
        // one pixel, so the place is read from the control in twips and not from the widget's
        // geometry.
        EXPECT_EQ(d.ShutPic.Left(), 610.f);
        EXPECT_EQ(d.ShutPic.Top(), 250.f);
        // A second press with no release between: a handler that added ten to the current place
        // would arrive at 620 here.
        QTest::mousePress(d.ShutPic.Widget(), b, {}, QPoint(10, 10));
        EXPECT_EQ(d.ShutPic.Left(), 610.f) << "not an offset";
        QTest::mouseRelease(d.ShutPic.Widget(), b, {}, QPoint(10, 10));
        EXPECT_EQ(d.ShutPic.Left(), 600.f);
        EXPECT_EQ(d.ShutPic.Top(), 240.f);
    }
    EXPECT_TRUE(shell.launcher.attempts.empty()) << "the right and middle buttons never click";
}

TEST_F(ShutdownDialog, RestartAndAnyOtherTextChangeNothing) {
    Shutdown& d = Open();
    Pick(d, "Restart");
    // A real mouse click will do here, because neither this choice nor an unknown text ends the
    // program, so no ProgramEnded has to pass through Qt's event delivery.
    QTest::mouseClick(d.ShutPic.Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, kRestartSorry);
    EXPECT_EQ(shell.messages.shown[0].icon, vbInformation);
    EXPECT_TRUE(d.Visible());
    EXPECT_TRUE(bar->Visible());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutting>());

    // A text set by code that is none of the items.
    d.ShutCombo.Combo()->setEditText("shutdown");
    // The text must match an item exactly, case included: "shutdown" is not "Shutdown". The click
    // adds no box, so the count below stays at the one from "Restart".
    QTest::mouseClick(d.ShutPic.Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_TRUE(shell.launcher.attempts.empty());
    EXPECT_TRUE(d.Visible());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutting>());
    EXPECT_EQ(shell.processEnd.ends, 0);
}

TEST_F(ShutdownDialog, TheCloseBoxOnlyUnloads) {
    Shutdown& d = Open();
    // The start-up has already written to the registry, so the writes are compared with the count
    // at this point and not with zero.
    const int sets = shell.registry.sets;
    d.Window()->close();
    EXPECT_FALSE(shell.forms.IsLoaded<Shutdown>());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutting>());
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(shell.registry.sets, sets) << "nothing is saved";
}

// The choices that leave: what is saved, run and left on the screen.
TEST_F(ShutdownDialog, ChoicesThatLeave) {
    // One row for each way out. failCommand makes the launcher refuse every start, attempts and
    // messages are the complete lists expected in order, and ends tells whether the click ends the
    // program or returns.
    struct Case {
        QString choice;
        bool failCommand;
        QStringList attempts;  // of the shutdown command
        QStringList messages;
        bool ends;
    } cases[] = {
        {"Shutdown", false, {kShutdownCommand}, {}, true},
        {"Quit Zembrel", false, {}, {}, true},
        {"Timed shutdown", false, {}, {}, false},
        // The recovery path: tried twice, then the message, then the end.
        {"Shutdown", true, {kShutdownCommand, kShutdownCommand}, {kTurnOff}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString() + (c.failCommand ? " (command fails)" : ""));
        // Each case gets a shell of its own beside the fixture's, so the attempts, messages and
        // ends are counted from zero and no form is left over from the case before.
        FakeShell s;
        MainForm& b = StartBarOn(s, 6000);
        b.MMEasySwitch.SetValue(2);
        // Put straight into the store, as the check box that holds this setting belongs to the Run
        // form; the save must carry the stored 1 over.
        s.registry.PutDword("Autorun", 1);
        s.launcher.failAll = c.failCommand;
        // Windows the clearing closes, and the settings submenu it leaves.
        s.forms.Get<QuickDesktop>().Show();
        s.forms.Get<ZemSettings>().Show();
        s.forms.Get<About>().Show();
        s.forms.Get<SettingMain>();
        // Becomes true when a message opens while no strip is loaded. It is read just for the
        // failing command, since the other cases expect no message.
        bool stripCaptionSeen = false;
        s.messages.whileOpen = [&](const MessageCall&) {
            // Peek gives null for a form that is not loaded, where Get would load it and spoil the
            // check.
            Shutting* strip = s.forms.Peek<Shutting>();
            stripCaptionSeen = strip == nullptr;  // unloaded before the message
        };
        Shutdown& d = s.forms.Get<Shutdown>();
        d.Show();
        const int i = d.ShutCombo.Combo()->findText(c.choice);
        d.ShutCombo.Combo()->setCurrentIndex(i);
        // The fake end of the process throws ProgramEnded, which brings control back to the test.
        // Raise calls the handler directly, so the exception comes straight here.
        if (c.ends)
            EXPECT_THROW(d.ShutPic.Raise(d.ShutPic.on.Click), ProgramEnded);
        else
            EXPECT_NO_THROW(d.ShutPic.Raise(d.ShutPic.on.Click));
        EXPECT_EQ(s.processEnd.ends, c.ends ? 1 : 0);
        EXPECT_EQ(Lines(s.launcher.attempts), c.attempts);
        for (const LaunchCall& call : s.launcher.attempts) EXPECT_EQ(call.style, 2);
        EXPECT_EQ(Texts(s.messages.shown), c.messages);
        for (const MessageCall& m : s.messages.shown) EXPECT_EQ(m.icon, vbCritical);
        if (c.failCommand) {
            EXPECT_TRUE(stripCaptionSeen) << "the strip is unloaded before the message";
            // The squeeze asks for three texts of 80,000,000 in turn. Each new one is taken while
            // the one before is still in the variable, so two are held at the peak, and none is
            // left once the handler has ended.
            EXPECT_EQ(s.memory.sizes, (std::vector<std::size_t>{80'000'000, 80'000'000, 80'000'000}));
            EXPECT_EQ(s.memory.mostHeld, 2);
            EXPECT_EQ(s.memory.held, 0);
        } else {
            EXPECT_TRUE(s.memory.sizes.empty());
        }
        // The settings of the live state, saved when the strip loaded.
        EXPECT_EQ(StoredDword(s.registry, "Autorun"), 1u);
        EXPECT_EQ(StoredDword(s.registry, "StartEasy"), 2u);
        EXPECT_EQ(StoredDword(s.registry, "Position"), 6000u);
        // The screen is clear; the bar stays loaded, hidden.
        EXPECT_FALSE(s.forms.IsLoaded<Shutdown>());
        EXPECT_FALSE(s.forms.IsLoaded<QuickDesktop>());
        EXPECT_FALSE(s.forms.IsLoaded<ZemSettings>());
        EXPECT_FALSE(s.forms.IsLoaded<About>());
        EXPECT_FALSE(s.forms.IsLoaded<MainMenu>());
        EXPECT_FALSE(s.forms.IsLoaded<ShortcutMain>());
        // Loading the strip also loads the Run form for its setting, so finding it gone shows that
        // it is unloaded again after that. The name is qualified because inside a test a plain Run
        // would mean the member of ::testing::Test.
        EXPECT_FALSE(s.forms.IsLoaded<zem::Run>());
        EXPECT_FALSE(s.forms.IsLoaded<STARTUP>());
        EXPECT_TRUE(s.forms.IsLoaded<SettingMain>()) << "not touched";
        EXPECT_TRUE(s.forms.IsLoaded<MainForm>());
        EXPECT_FALSE(b.Visible());
        // The countdown has been started but not ticked: the number stands at 10, the counting
        // timer runs, and the timer that ends an abort is still off.
        if (c.choice == "Timed shutdown") {
            Shutting& strip = s.forms.Get<Shutting>();
            EXPECT_TRUE(strip.Visible());
            EXPECT_EQ(strip.Shutnumber.Caption(), "10");
            EXPECT_TRUE(strip.ShutTimer.Enabled());
            EXPECT_FALSE(strip.ShutStop.Enabled());
        } else if (!c.failCommand) {
            // Checked before the Get calls below, which would otherwise load a fresh strip and
            // hide that it was gone.
            ASSERT_TRUE(s.forms.IsLoaded<Shutting>());
            EXPECT_TRUE(s.forms.Get<Shutting>().Visible()) << "shown until the end";
            EXPECT_EQ(s.forms.Get<Shutting>().Shutnumber.Caption(), "") << "an empty number";
        } else {
            EXPECT_FALSE(s.forms.IsLoaded<Shutting>());
        }
        // Frees this case's forms before its shell goes out of scope; TearDown settles just the
        // fixture's shell.
        s.Settle();
    }
}

TEST_F(ShutdownDialog, TheRecoveryPathSaysSoInTheStripAndGoesOnWhenTheSqueezeIsRefused) {
    // The number of the request that memory refuses, counted from 1; 0 refuses none.
    for (int refuseAt : {0, 1, 2, 3}) {
        SCOPED_TRACE(refuseAt);
        FakeShell s;
        StartBarOn(s, 0);
        s.launcher.failAll = true;
        s.memory.refuseAt = refuseAt;
        QString stripText;
        Shutdown& d = s.forms.Get<Shutdown>();
        d.Show();
        // The strip's caption while the squeeze runs.
        s.memory.onRelease = [&] {
            // Runs whenever a text is released. The last release can come after the strip is
            // unloaded; Peek then gives null and the caption read earlier is kept.
            if (Shutting* strip = s.forms.Peek<Shutting>()) stripText = strip->ShutText.Caption();
        };
        EXPECT_THROW(d.ShutPic.Raise(d.ShutPic.on.Click), ProgramEnded);
        // When the very first request is refused nothing was taken, so there is no release at
        // which the caption could be read.
        if (refuseAt != 1) { EXPECT_EQ(stripText, "Not enough memory, trying to free up memory..."); }
        EXPECT_EQ(s.memory.held, 0) << "nothing is kept";
        // A refused squeeze skips the second try; the message and the end follow.
        EXPECT_EQ(s.launcher.attempts.size(), refuseAt == 0 ? 2u : 1u);
        EXPECT_EQ(Texts(s.messages.shown), QStringList{kTurnOff});
        EXPECT_FALSE(s.forms.IsLoaded<Shutting>());
        s.Settle();
    }
}

// The squeeze stores its texts in one variable of the handler: the last one
// is still held while the command is tried again and while the message is
// open, and goes only when the handler ends.
TEST_F(ShutdownDialog, TheSqueezesLastTextIsHeldThroughTheSecondTryAndTheMessage) {
    shell.launcher.failAll = true;
    std::vector<int> heldAtMessage;
    // Collected in a list, so the check below proves both that one message opened and that one
    // text was held at that moment.
    shell.messages.whileOpen = [&](const MessageCall&) { heldAtMessage.push_back(shell.memory.held); };
    Shutdown& d = Open();
    EXPECT_THROW(d.ShutPic.Raise(d.ShutPic.on.Click), ProgramEnded);
    ASSERT_EQ(shell.launcher.attempts.size(), 2u);
    EXPECT_EQ(heldAtMessage, std::vector<int>{1});
    // Three texts taken in all: two were replaced by their successors, and the third is the one
    // still held at the message.
    EXPECT_EQ(shell.memory.taken, 3);
}

// ------------------------------------------------------------------ the strip

class CountdownStrip : public ::testing::Test {
protected:
    void SetUp() override { bar = &StartBarOn(shell, 0); }
    void TearDown() override { shell.Settle(); }
    // What the dialog's timed shutdown does.
    Shutting& StartCountdown() {
        Shutdown& d = shell.forms.Get<Shutdown>();
        d.Show();
        // Index 2 is "Timed shutdown". Setting it also sets the box's text, which is what the
        // click goes by.
        d.ShutCombo.Combo()->setCurrentIndex(2);
        d.ShutPic.Raise(d.ShutPic.on.Click);
        Shutting& strip = shell.forms.Get<Shutting>();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(strip.Shutnumber.Caption(), "10");
        return strip;
    }
    // Runs one tick at once instead of waiting a second, and returns true if that tick ended the
    // program. Any other exception passes through and fails the test.
    bool Tick(Shutting& strip) {
        try {
            strip.ShutTimer.Fire();
        } catch (const ProgramEnded&) {
            return true;
        }
        return false;
    }
    FakeShell shell;
    MainForm* bar = nullptr;
};

TEST_F(CountdownStrip, LooksAsLaidOut) {
    // Loaded directly and not through the dialog, so no countdown has been started: the number is
    // empty and both timers are off.
    Shutting& strip = shell.forms.Get<Shutting>();
    strip.Show();
    EXPECT_EQ(strip.GetBorderStyle(), BorderStyle::None);
    EXPECT_EQ(strip.Client()->size(), QSize(275, 17));  // 4125 x 255 twips
    EXPECT_TRUE(strip.Window()->windowFlags() & Qt::FramelessWindowHint);
    // The strip's window must be among those the platform was told to leave off the taskbar; find
    // returns the end of the list when it is missing.
    EXPECT_NE(std::find(shell.windows.skipTaskbar.begin(), shell.windows.skipTaskbar.end(),
                        strip.Window()),
              shell.windows.skipTaskbar.end());
    EXPECT_EQ(strip.Left(), (1024 * 15 - 4125) / 2.f);
    // (11520 - 255) / 2 = 5632.5 twips, and across (15360 - 4125) / 2 = 5617.5.
    EXPECT_EQ(strip.Top(), (768 * 15 - 255) / 2.f);
    EXPECT_EQ(strip.ShutText.Caption(), QString(25, ' ') + "Shutting down...");
    EXPECT_EQ(strip.ShutText.Widget()->geometry(), QRect(32, 0, 225, 25));
    EXPECT_EQ(strip.Shutnumber.Caption(), "");
    EXPECT_EQ(strip.Shutnumber.Widget()->geometry(), QRect(256, 0, 25, 17));
    EXPECT_EQ(strip.ShutTimer.Interval(), 1000);
    EXPECT_EQ(strip.ShutStop.Interval(), 1000);
    EXPECT_FALSE(strip.ShutTimer.Enabled());
    EXPECT_FALSE(strip.ShutStop.Enabled());
}

TEST_F(CountdownStrip, CountsDownFromTenAndRunsTheCommandAtTheTenthTick) {
    Shutting& strip = StartCountdown();
    // Nine ticks take the caption from 10 to 1 with nothing launched. The tenth makes it 0, starts
    // the command and ends the program.
    for (int n = 9; n >= 1; --n) {
        ASSERT_FALSE(Tick(strip)) << n;
        EXPECT_EQ(strip.Shutnumber.Caption(), QString::number(n));
        EXPECT_TRUE(shell.launcher.attempts.empty());
    }
    EXPECT_TRUE(Tick(strip)) << "the tenth tick ends the program";
    EXPECT_EQ(strip.Shutnumber.Caption(), "0");
    ASSERT_EQ(shell.launcher.attempts.size(), 1u);
    // Written out in full and not taken from kShutdownCommand, so this check does not move with
    // the constant.
    EXPECT_EQ(shell.launcher.attempts[0].commandLine, "RUNDLL32.EXE USER.EXE,exitwindows");
    EXPECT_EQ(shell.launcher.attempts[0].style, 2);
    EXPECT_EQ(shell.processEnd.ends, 1);
    EXPECT_TRUE(shell.messages.shown.empty());
}

TEST_F(CountdownStrip, AClickAtFourAbortsAndTheBarComesBackASecondLater) {
    Shutting& strip = StartCountdown();
    // Six ticks from 10 leave 4, well before the command would run.
    for (int i = 0; i < 6; ++i) Tick(strip);
    ASSERT_EQ(strip.Shutnumber.Caption(), "4");
    ASSERT_FALSE(bar->Visible());
    // The form, the caption and the number all abort; a second click
    // changes nothing.
    for (Control* target : {static_cast<Control*>(&strip.ShutText), static_cast<Control*>(&strip.Shutnumber)}) {
        // The first pass aborts through the caption; the second clicks the number when the abort
        // is already under way, and the same state must still hold.
        QTest::mouseClick(target->Widget(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(strip.ShutText.Caption(), "Aborted!");
        EXPECT_EQ(strip.Shutnumber.Caption(), "");
        EXPECT_FALSE(strip.ShutTimer.Enabled());
        EXPECT_TRUE(strip.ShutStop.Enabled());
    }
    EXPECT_FALSE(bar->Visible()) << "not before the stop timer ticks";
    strip.ShutTimer.Fire();  // a disabled timer does not tick
    // The abort left an empty caption, which NextCountdown refuses, so a tick that got through
    // here would end in the failure message.
    EXPECT_EQ(strip.Shutnumber.Caption(), "");
    // This tick shows the bar and unloads the strip, so the reference to the strip is not used
    // after it.
    strip.ShutStop.Fire();
    EXPECT_TRUE(bar->Visible());
    EXPECT_FALSE(shell.forms.IsLoaded<Shutting>());
    EXPECT_FALSE(shell.forms.IsLoaded<QuickDesktop>()) << "only the bar comes back";
    EXPECT_TRUE(shell.launcher.attempts.empty());
    EXPECT_EQ(shell.processEnd.ends, 0);
}

TEST_F(CountdownStrip, AClickOnTheStripItselfAborts) {
    Shutting& strip = StartCountdown();
    // The caption starts at x = 32 and the number at x = 256, so a click at (5, 5) meets neither
    // label and reaches the form itself.
    QTest::mouseClick(strip.Client(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(strip.ShutText.Caption(), "Aborted!");
    EXPECT_TRUE(strip.ShutStop.Enabled());
}

// A tick that fails: a caption that is not a number, or a command that
// cannot start at 0. The squeeze, the message, the strip gone, the bar
// still hidden, the program running.
TEST_F(CountdownStrip, AFailingTickShowsTheMessageAndLeavesNoWindow) {
    // The caption chooses the failure: "abc" cannot be counted down, while "1" becomes 0 and runs
    // the command, which failCommand refuses. refuseAt is the memory request that is refused, 0
    // for none.
    struct Case {
        const char* name;
        QString caption;
        bool failCommand;
        int refuseAt;
    } cases[] = {
        {"not a number", "abc", false, 0},
        {"command fails at 0", "1", true, 0},
        {"command fails, squeeze refused", "1", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        MainForm& b = StartBarOn(s, 0);
        s.launcher.failAll = c.failCommand;
        s.memory.refuseAt = c.refuseAt;
        Shutdown& d = s.forms.Get<Shutdown>();
        d.Show();
        d.ShutCombo.Combo()->setCurrentIndex(2);
        d.ShutPic.Raise(d.ShutPic.on.Click);
        Shutting& strip = s.forms.Get<Shutting>();
        // Overwrites the 10 after the countdown has started, so that a single tick reaches the
        // failure.
        strip.Shutnumber.SetCaption(c.caption);
        bool tickedDuringMessage = false;
        // A value no case expects, so the check below also fails if no message opens.
        int heldAtMessage = -1;
        s.messages.whileOpen = [&](const MessageCall&) {
            // A form is freed only once no handler runs, so the strip may be read here, inside its
            // own tick, even if it has been unloaded by now.
            tickedDuringMessage = strip.ShutTimer.Enabled();
            heldAtMessage = s.memory.held;
        };
        // The tick deals with the failure itself. This would also catch a ProgramEnded: unlike the
        // dialog's recovery path, a failed tick leaves the program running.
        EXPECT_NO_THROW(strip.ShutTimer.Fire());
        EXPECT_EQ(Texts(s.messages.shown), QStringList{kTurnOff});
        EXPECT_EQ(s.messages.shown[0].icon, vbCritical);
        EXPECT_FALSE(tickedDuringMessage) << "the timer stops while the message is open";
        // A refused request is counted too: with refuseAt 2 there are two, the second in vain, and
        // otherwise all three are made.
        EXPECT_EQ(s.memory.sizes.size(), c.refuseAt ? std::size_t(c.refuseAt) : 3u);
        // With the second request refused, the first text has already been let go when the message
        // opens.
        EXPECT_EQ(heldAtMessage, c.refuseAt ? 0 : 1) << "the last text is held while the message is open";
        EXPECT_EQ(s.memory.held, 0);
        EXPECT_FALSE(s.forms.IsLoaded<Shutting>());
        EXPECT_FALSE(b.Visible());
        EXPECT_EQ(s.processEnd.ends, 0);
        s.Settle();
    }
}

// Every load saves the three values of the live state, in order.
TEST_F(CountdownStrip, EveryLoadSavesTheSettingsInOrder) {
    // stored holds what the registry must contain after the load, with nullopt for a value that
    // was not written, and messages is the number of boxes shown.
    struct Case {
        const char* name;
        std::function<void(FakeShell&)> setUp;
        // Autorun, StartEasy, Position; the start-up stored StartEasy and
        // Position 0 before.
        std::vector<std::optional<std::uint32_t>> stored;
        int messages;
    } cases[] = {
        {"run dialog not loaded: its stored value",
         [](FakeShell& s) { s.registry.PutDword("Autorun", 1); }, {1, 2, 3001}, 0},
        {"run dialog open and ticked",
         [](FakeShell& s) { s.forms.Get<zem::Run>().AutorunCheck.SetValue(1); }, {1, 2, 3001}, 0},
        {"nothing stored yet", [](FakeShell&) {}, {0, 2, 3001}, 0},
        {"store not writable", [](FakeShell& s) { s.registry.failSet = true; },
         {std::nullopt, 0, 0}, 1},
        {"key cannot be created", [](FakeShell& s) { s.registry.failCreate = true; },
         {std::nullopt, 0, 0}, 1},
        {"bar beyond the 32-bit range: the first two stored",
         [](FakeShell& s) { s.forms.Get<MainForm>().SetTop(3e9f); }, {0, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        // 3001 is not a multiple of 15, so it shows that the place is saved in twips: a trip
        // through whole pixels would give 200 x 15 = 3000.
        MainForm& b = StartBarOn(s, 3001);
        b.MMEasySwitch.SetValue(2);
        // Runs after the start-up, so a registry made to fail here stops just the strip's save.
        // The zeros from the start-up then show that the old values were left alone.
        c.setUp(s);
        // Loading is enough to save; the strip need not be shown.
        s.forms.Get<Shutting>();
        EXPECT_EQ(StoredDword(s.registry, "Autorun"), c.stored[0]);
        EXPECT_EQ(StoredDword(s.registry, "StartEasy"), c.stored[1]);
        // The last case puts the bar at 3e9, above the 32-bit limit of 2147483647. The save fails
        // at this third value, after Autorun 0 and StartEasy 2 were written, and Position keeps
        // its old 0.
        EXPECT_EQ(StoredDword(s.registry, "Position"), c.stored[2]);
        ASSERT_EQ(int(s.messages.shown.size()), c.messages) << "once per load";
        if (c.messages) {
            EXPECT_EQ(s.messages.shown[0].text, "Couldn't save settings to registry!");
            EXPECT_EQ(s.messages.shown[0].icon, vbExclamation);
        }
        EXPECT_TRUE(s.forms.IsLoaded<Shutting>()) << "the load goes on";
        // Autorun is taken from the check box on the Run form, so the save leaves that form loaded
        // even where the case had not loaded it.
        EXPECT_TRUE(s.forms.IsLoaded<zem::Run>());
        EXPECT_FALSE(s.forms.Get<zem::Run>().Visible()) << "loaded hidden";
        s.Settle();
    }
}

TEST_F(CountdownStrip, AFailedSaveDoesNotStopTheChoice) {
    // Set after SetUp, so the start-up could still write and the one box expected below comes from
    // the strip's save.
    shell.registry.failSet = true;
    Shutdown& d = shell.forms.Get<Shutdown>();
    d.Show();
    d.ShutCombo.Combo()->setCurrentIndex(3);  // Quit Zembrel
    // The save fails while the strip loads, yet the click goes on and ends the program as chosen.
    EXPECT_THROW(d.ShutPic.Raise(d.ShutPic.on.Click), ProgramEnded);
    EXPECT_EQ(Texts(shell.messages.shown), QStringList{"Couldn't save settings to registry!"});
}

}  // namespace
}  // namespace zem::test
