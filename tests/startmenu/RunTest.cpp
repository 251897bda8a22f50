// The run dialog (zem::Run: the plain name clashes with testing::Test::Run
// inside fixtures): the stored autorun choice, running on Enter or while
// typing, emptying on click, and storing the choice when it closes.
#include "fakes/BarHarness.h"
#include "fakes/StoredValues.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "taskbar/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace zem::test {
namespace {

// Keeps only the command lines, in call order, so that a test can compare what the launcher was
// handed with a plain list. The style is dropped here and checked apart from this.
QStringList Lines(const std::vector<LaunchCall>& calls) {
    QStringList out;
    for (const LaunchCall& c : calls) out << c.commandLine;
    return out;
}

// The stored setting before the dialog opens.
struct Stored {
    const char* name;
    // Fills the registry before the dialog loads, since the load step is what reads the setting.
    std::function<void(FakeRegistry&)> put;
    // Also the index into an action's byBox, so it has to stay within 0 to 2.
    int box;  // the check box after the load step
};

// "missing" and "dword 0" both end with the box at 0, so they share one column of expectations.
const Stored kStored[] = {
    {"missing", [](FakeRegistry&) {}, 0},
    {"dword 0", [](FakeRegistry& r) { r.PutDword("Autorun", 0); }, 0},
    {"dword 1", [](FakeRegistry& r) { r.PutDword("Autorun", 1); }, 1},
    {"dword 2", [](FakeRegistry& r) { r.PutDword("Autorun", 2); }, 2},
};

// Gives each test its own shell. Tests that loop over stored settings or bar positions make a
// further FakeShell per case instead, so that no registry value or launcher call carries over.
class RunDialog : public ::testing::Test {
protected:
    // Runs while the shell is still alive: gtest destroys the fixture, and this member with it,
    // only after TearDown returns.
    void TearDown() override { shell.Settle(); }
    // Opens the dialog as the start menu does: loaded, then shown.
    zem::Run& Open() {
        // Get alone loads the dialog without showing it, which is why Show follows.
        zem::Run& run = shell.forms.Get<zem::Run>();
        run.Show();
        return run;
    }
    // Asks without loading. Get would create a new dialog after an unload and so hide that the old
    // one had gone.
    bool Loaded() { return shell.forms.IsLoaded<zem::Run>(); }
    FakeShell shell;
};

TEST_F(RunDialog, LoadSetsTheBoxFromTheStoredSetting) {
    struct Case {
        const char* name;
        std::function<void(FakeRegistry&)> put;
        int box;
        // Empty where the entry holds no dword: a text entry sets the box but is not rewritten as
        // a number by the load.
        std::optional<std::uint32_t> storedAfterLoad;
    } cases[] = {
        {"missing: written 0", [](FakeRegistry&) {}, 0, 0u},
        {"dword 0", [](FakeRegistry& r) { r.PutDword("Autorun", 0); }, 0, 0u},
        {"dword 1", [](FakeRegistry& r) { r.PutDword("Autorun", 1); }, 1, 1u},
        {"dword 2: grayed", [](FakeRegistry& r) { r.PutDword("Autorun", 2); }, 2, 2u},
        {"dword 7: rejected", [](FakeRegistry& r) { r.PutDword("Autorun", 7); }, 0, 7u},
        {"text 1", [](FakeRegistry& r) { r.PutString("Autorun", "1"); }, 1, std::nullopt},
        {"text abc", [](FakeRegistry& r) { r.PutString("Autorun", "abc"); }, 0, std::nullopt},
    };
    // Indexed by the box value: 0 is unchecked, 1 checked and 2 grayed.
    const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    for (const Case& c : cases) {
        FakeShell s;
        c.put(s.registry);
        zem::Run& run = s.forms.Get<zem::Run>();
        EXPECT_EQ(run.AutorunCheck.Value(), c.box) << c.name;
        EXPECT_EQ(static_cast<QCheckBox*>(run.AutorunCheck.Widget())->checkState(), states[c.box])
            << c.name;
        // Read while the dialog is still loaded, so it shows what loading wrote and not what
        // closing stores. A missing entry has become 0, while the rejected 7 is still 7 although
        // the box shows 0.
        EXPECT_EQ(StoredDword(s.registry, "Autorun"), c.storedAfterLoad) << c.name;
        EXPECT_EQ(run.Left(), 0.f) << c.name;
        EXPECT_EQ(run.RunText.Text(), "") << c.name;
        EXPECT_FALSE(run.Visible()) << c.name << ": loading alone shows nothing";
        EXPECT_TRUE(s.messages.shown.empty()) << c.name;
        s.Settle();
    }
}

TEST_F(RunDialog, LooksAsLaidOut) {
    zem::Run& run = Open();
    EXPECT_EQ(run.Caption(), "Run...");
    EXPECT_EQ(run.ScaleWidth(), 4650.f);
    EXPECT_EQ(run.ScaleHeight(), 1095.f);
    // The scale has 15 units to a pixel: 4650 / 15 = 310 and 1095 / 15 = 73.
    EXPECT_EQ(run.Client()->size(), QSize(310, 73));
    EXPECT_EQ(run.GetBorderStyle(), BorderStyle::FixedDialog);
    EXPECT_EQ(run.Window()->minimumSize(), run.Window()->maximumSize()) << "not resizable";
    // The hint combines the minimize and maximize bits, so a false result means that neither
    // button is there.
    EXPECT_FALSE(run.Window()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(run.Window()->windowFlags() & Qt::WindowCloseButtonHint);
    // Compared to the letter, the double blank and the spelling included.
    EXPECT_EQ(run.RunText2.Caption(),
              "Type in the  name of the program you wan't to run, and Zembrel will open it for "
              "you.");
    EXPECT_EQ(run.RunText2.Widget()->geometry(), QRect(8, 8, 297, 33));
    EXPECT_EQ(run.RunText.Widget()->geometry(), QRect(8, 40, 273, 25));
    EXPECT_EQ(run.AutorunCheck.Widget()->geometry(), QRect(288, 40, 17, 25));
    EXPECT_EQ(run.AutorunCheck.Caption(), "Check1");
    EXPECT_EQ(run.Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(run.RunText.Widget()->palette().color(QPalette::Base), QColor(0x80, 0x80, 0xFF));
    // For a top-level window Qt names the child that gets the focus once the window is active, so
    // the check does not depend on the window being active now.
    EXPECT_EQ(run.Window()->focusWidget(), run.RunText.Widget()) << "the text box has the focus";
}

// What each user action does, for each stored choice.
TEST_F(RunDialog, ActionsByStoredChoice) {
    struct Expect {
        QStringList attempts;  // command lines handed to the launcher
        bool stays;            // still loaded afterwards
        QString text;          // the box's text when it stays
    };
    struct Action {
        const char* name;
        // Receives the shell as well, so that an action can set up the launcher before it types.
        std::function<void(FakeShell&, zem::Run&)> act;
        Expect byBox[3];  // for the box at 0, 1, 2
    };
    // The ten texts the box passes through before NOTEPAD.EXE is complete. With autorun on, each
    // of them is tried.
    const QStringList prefixes = {"N", "NO", "NOT", "NOTE", "NOTEP", "NOTEPA", "NOTEPAD",
                                  "NOTEPAD.", "NOTEPAD.E", "NOTEPAD.EX"};
    const Action actions[] = {
        {"typing 'no' key by key",
         [](FakeShell&, zem::Run& r) { QTest::keyClicks(r.RunText.Edit(), "no"); },
         {{{}, true, "no"}, {{"n", "no"}, true, "no"}, {{}, true, "no"}}},
        {"Enter on a startable command",
         [&](FakeShell& s, zem::Run& r) {
             // Leaves the full name as the only startable text. At box 1 that gives ten failed
             // attempts and one success while typing, and Enter adds none. At box 0 Enter makes
             // the single attempt and unloads the dialog. At box 2 nothing is tried at all.
             for (const QString& p : prefixes) s.launcher.failing.insert(p);
             QTest::keyClicks(r.RunText.Edit(), "NOTEPAD.EXE");
             QTest::keyClick(r.RunText.Edit(), Qt::Key_Return);
         },
         {{{"NOTEPAD.EXE"}, false, ""},
          {prefixes + QStringList{"NOTEPAD.EXE"}, true, "NOTEPAD.EXE"},
          {{}, true, "NOTEPAD.EXE"}}},
        {"Enter on an unstartable command",
         [](FakeShell& s, zem::Run& r) {
             // With the box at 0 the one attempt on Enter fails and the dialog stays with its
             // text. At 1 both attempts come from typing.
             s.launcher.failAll = true;
             QTest::keyClicks(r.RunText.Edit(), "xq");
             QTest::keyClick(r.RunText.Edit(), Qt::Key_Return);
         },
         {{{"xq"}, true, "xq"}, {{"x", "xq"}, true, "xq"}, {{}, true, "xq"}}},
        {"click into a box holding text",
         [](FakeShell& s, zem::Run& r) {
             s.launcher.failAll = true;
             r.RunText.Edit()->setText("abc");
             // Drops whatever setting the text tried, so that only the click's effect is counted:
             // one attempt with the empty text at box 1, none at 0 or 2.
             s.launcher.attempts.clear();
             QTest::mouseClick(r.RunText.Widget(), Qt::LeftButton, {}, QPoint(5, 5));
         },
         {{{}, true, ""}, {{""}, true, ""}, {{}, true, ""}}},
    };
    // Crosses four settings with four actions, each of the 16 pairs in its own shell.
    for (const Stored& st : kStored) {
        for (const Action& a : actions) {
            SCOPED_TRACE(std::string(st.name) + " / " + a.name);
            FakeShell s;
            st.put(s.registry);
            zem::Run& run = s.forms.Get<zem::Run>();
            run.Show();
            // Stops here on a mismatch, because the expectations below are picked by this value.
            ASSERT_EQ(run.AutorunCheck.Value(), st.box);
            a.act(s, run);
            const Expect& e = a.byBox[st.box];
            EXPECT_EQ(Lines(s.launcher.attempts), e.attempts);
            // Holds for failed attempts too. Lines leaves the style out, so it needs its own
            // check.
            for (const LaunchCall& c : s.launcher.attempts) EXPECT_EQ(c.style, 1);
            EXPECT_EQ(s.forms.IsLoaded<zem::Run>(), e.stays);
            EXPECT_TRUE(s.messages.shown.empty()) << "failures are silent";
            if (e.stays) {
                EXPECT_TRUE(run.Visible());
                EXPECT_EQ(run.RunText.Text(), e.text);
                EXPECT_EQ(run.AutorunCheck.Value(), st.box);
            } else {
                // Goes through the reference taken before the action, since asking the forms again
                // would load a new dialog.
                EXPECT_FALSE(run.Visible());
            }
            // Closing (or the unload on Enter) stores the box as it is.
            if (e.stays) run.Window()->close();
            EXPECT_FALSE(s.forms.IsLoaded<zem::Run>());
            // Both ways out meet here with the dialog unloaded. A grayed box comes back as 2 and
            // is not reduced to 0 or 1.
            EXPECT_EQ(StoredDword(s.registry, "Autorun"), std::uint32_t(st.box));
            s.Settle();
        }
    }
}

TEST_F(RunDialog, TickingTheBoxAndClosingStoresTheChoiceForTheNextOpening) {
    // A user's click flips 0 and 1; grayed goes to unchecked.
    const std::pair<int, int> flips[] = {{0, 1}, {1, 0}, {2, 0}};
    for (auto [before, after] : flips) {
        FakeShell s;
        s.registry.PutDword("Autorun", std::uint32_t(before));
        zem::Run& run = s.forms.Get<zem::Run>();
        run.Show();
        // Leaves a text behind, so that the empty box at the next opening proves something.
        QTest::keyClicks(run.RunText.Edit(), "zz");
        // The box is 17 by 25 pixels, so y = 12 is its middle row.
        QTest::mouseClick(run.AutorunCheck.Widget(), Qt::LeftButton, {}, QPoint(6, 12));
        EXPECT_EQ(run.AutorunCheck.Value(), after) << before;
        run.Window()->close();  // the close box
        EXPECT_FALSE(s.forms.IsLoaded<zem::Run>()) << before;
        EXPECT_EQ(StoredDword(s.registry, "Autorun"), std::uint32_t(after)) << before;
        s.Settle();
        // The same shell and registry: this load reads what closing the first dialog stored.
        zem::Run& again = s.forms.Get<zem::Run>();
        EXPECT_EQ(again.AutorunCheck.Value(), after) << before;
        EXPECT_EQ(again.RunText.Text(), "") << "a new load: the text is not kept";
        s.Settle();
    }
}

TEST_F(RunDialog, WithAutorunOnEnterRunsNothingMoreAndTheDialogStays) {
    shell.registry.PutDword("Autorun", 1);
    zem::Run& run = Open();
    QTest::keyClicks(run.RunText.Edit(), "ab");
    // One attempt per key, "a" and "ab". The dialog is still open after them, as autorun does not
    // close it.
    const std::size_t before = shell.launcher.attempts.size();
    ASSERT_EQ(before, 2u);
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
    // A second Enter shows that the first did not switch anything on.
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
    EXPECT_EQ(shell.launcher.attempts.size(), before);
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(run.RunText.Text(), "ab");
}

TEST_F(RunDialog, AStoreThatFailsNeverStopsTheDialog) {
    // Set before opening, because loading already writes a 0 when the setting is missing. Both
    // that write and the one at closing therefore fail.
    shell.registry.failSet = true;
    shell.registry.failCreate = true;
    zem::Run& run = Open();
    EXPECT_EQ(run.AutorunCheck.Value(), 0);
    EXPECT_EQ(run.Left(), 0.f);
    QTest::keyClicks(run.RunText.Edit(), "NOTEPAD.EXE");
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
    EXPECT_EQ(Lines(shell.launcher.runs), QStringList{"NOTEPAD.EXE"});
    EXPECT_FALSE(Loaded());
    EXPECT_TRUE(shell.messages.shown.empty());
    // Neither write got through, yet the command ran, the dialog unloaded and no message appeared.
    EXPECT_EQ(shell.registry.Find("Autorun"), nullptr);
}

// Autorun runs a text only while it is a program alone.
TEST(RunsWhileTyping, OnlyAProgramAlone) {
    struct Case {
        const char* text;
        bool runs;
    } cases[] = {
        {"", true},  // the empty text after a click: tried, and fails
        {"n", true},
        {"notepad", true},
        {"NOTEPAD.EXE", true},
        {"  notepad  ", true},
        {"notepad ", true},
        {"\"C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE\"", true},
        {"\"/opt/my app/run\"", true},
        {"\"C:\\PROGRAM FILES", true},  // a quoted path on its way
        {"rm -rf /home", false},
        {"rm -rf /home/me/tmp", false},
        {"rm -", false},
        {"notepad x", false},
        {"\"/opt/my app/run\" --now", false},
        {"C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", false},  // unquoted blanks
        {"xterm\t-e", false},
    };
    // Blanks around the program are ignored and blanks inside quotes do not split it, even while
    // the closing quote is still to come. Anything after an unquoted blank or tab counts as an
    // argument: "rm " still runs, "rm -" no longer does.
    for (const Case& c : cases) EXPECT_EQ(RunsWhileTyping(c.text), c.runs) << c.text;
}

TEST_F(RunDialog, AutorunNeverRunsACommandLineOnItsWayToItsLastArgument) {
    shell.registry.PutDword("Autorun", 1);
    // Keeps every attempt a failure, so the list below shows what was tried and not what started.
    shell.launcher.failAll = true;
    zem::Run& run = Open();
    // Nineteen keys, of which only the first three lead to an attempt. The third passes "rm " on
    // with its blank, untrimmed.
    QTest::keyClicks(run.RunText.Edit(), "rm -rf /home/me/tmp");
    // "r" and "rm" (and "rm " once more): the program alone; nothing after
    // the first argument began.
    EXPECT_EQ(Lines(shell.launcher.attempts), (QStringList{"r", "rm", "rm "}));
    EXPECT_EQ(run.RunText.Text(), "rm -rf /home/me/tmp");
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
    EXPECT_EQ(shell.launcher.attempts.size(), 3u) << "Enter does nothing with autorun on";
    EXPECT_TRUE(Loaded());
}

// Escape unloads the dialog as the close box does; it does not merely hide it.
TEST_F(RunDialog, EscapeClosesItAndStoresTheChoice) {
    shell.registry.PutDword("Autorun", 1);
    zem::Run& run = Open();
    run.Window()->activateWindow();
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Escape);
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(StoredDword(shell.registry, "Autorun"), 1u);
}

TEST_F(RunDialog, TheRunItemBringsBackAMinimisedDialog) {
    shell.forms.Get<STARTUP>();
    zem::Run& run = Open();
    run.Window()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(run.Window()->isMinimized());
    MainMenu& menu = shell.forms.Get<MainMenu>();
    menu.Show();
    QTest::mouseClick(menu.MenuRun.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
    // Get returns the loaded dialog if there is one and loads another if not, so an equal address
    // shows that the item reused it.
    EXPECT_EQ(&shell.forms.Get<zem::Run>(), &run) << "the same dialog, not a new load";
    EXPECT_FALSE(run.Window()->isMinimized());
    EXPECT_TRUE(run.Visible());
}

// The start menu's Run item places the dialog by the bar's side.
TEST_F(RunDialog, TheRunItemPlacesItByTheBarsSide) {
    struct Case {
        // Below 3000 the dialog goes to barTop + 380, so 2999 gives 3379. Above 3000 it goes to
        // barTop - 1450, so 3001 gives 1551.
        float barTop;
        float runTop;  // where it ends up; unchanged at exactly 3000
    } cases[] = {{0, 380}, {2999, 3379}, {6000, 4550}, {3001, 1551}, {3000, 777}};
    for (const Case& c : cases) {
        FakeShell s;
        StartBarOn(s, c.barTop);
        // Loads the dialog hidden at a top that no other case yields, so that the 3000 case can
        // show it was left alone.
        s.forms.Get<zem::Run>().SetTop(777);  // an earlier place
        MainMenu& menu = s.forms.Get<MainMenu>();
        menu.Show();
        QTest::mouseClick(menu.MenuRun.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
        // Asked before Get, which would load a dialog itself and mask a lost one.
        ASSERT_TRUE(s.forms.IsLoaded<zem::Run>()) << c.barTop;
        zem::Run& run = s.forms.Get<zem::Run>();
        EXPECT_TRUE(run.Visible()) << c.barTop;
        EXPECT_EQ(run.Left(), 0.f) << c.barTop;
        EXPECT_EQ(run.Top(), c.runTop) << c.barTop;
        EXPECT_FALSE(menu.Visible()) << "the item closes the menus first";
        s.Settle();
    }
}

TEST_F(RunDialog, EnterOpensWhatATextNamesWhenItNamesNoProgram) {
    // Makes both the file and its folder C:\DOCS known. missing.txt is left out on purpose of the
    // last case, where nothing can be opened.
    shell.files.AddFiles("C:\\DOCS", {"notes.txt"});
    struct Case {
        const char* text;
        bool startsAsProgram;
        const char* opened;  // nullptr: nothing opened
        bool closes;
    } cases[] = {
        {"C:\\DOCS\\notes.txt", false, "C:\\DOCS\\notes.txt", true},
        {"C:\\DOCS", false, "C:\\DOCS", true},
        {"https://example.org", false, "https://example.org", true},
        {"C:\\DOCS\\notes.txt", true, nullptr, true},  // a program of that name wins
        {"C:\\DOCS\\missing.txt", false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is tried as a program first. Only when that fails does Enter look at what else
        // it names, so a startable text must leave opens empty.
        shell.launcher.failAll = !c.startsAsProgram;
        // The shell is shared by all the cases here, so earlier opens have to be cleared.
        shell.launcher.opens.clear();
        zem::Run& run = Open();
        QTest::keyClicks(run.RunText.Edit(), c.text);
        QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
        if (c.opened) {
            // Has to stop the test on failure, since the next line reads the first element.
            ASSERT_EQ(shell.launcher.opens.size(), 1u);
            EXPECT_EQ(shell.launcher.opens[0], c.opened);
        } else {
            EXPECT_TRUE(shell.launcher.opens.empty());
        }
        EXPECT_EQ(!Loaded(), c.closes);
        if (!c.closes) {
            EXPECT_EQ(run.RunText.Text(), c.text) << "the dialog keeps its text";
        }
        shell.Settle();
        // The last case leaves the dialog loaded. Without the unload, the next typing would be
        // added to the old text.
        shell.forms.Unload<zem::Run>();
    }
    // An association that refuses the file keeps the dialog and its text.
    shell.launcher.failAll = true;
    // failAll makes the program start fail, so Enter goes on to open the file. This result counts
    // as a failure, and the dialog stays where the same text closed it above.
    shell.launcher.openResult = 31;
    zem::Run& run = Open();
    QTest::keyClicks(run.RunText.Edit(), "C:\\DOCS\\notes.txt");
    QTest::keyClick(run.RunText.Edit(), Qt::Key_Return);
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(run.RunText.Text(), "C:\\DOCS\\notes.txt");
}

}  // namespace
}  // namespace zem::test
