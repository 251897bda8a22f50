// The settings submenu: its two pictures and five lines, Control Panel's
// message and the file manager after it, and the settings dialog.
#include "dialogs/ZemSettings.h"
#include "startmenu/MainMenu.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "fakes/BarHarness.h"

namespace zem::test {
namespace {

// Checks the settings submenu as reached from the start menu, from its layout to what its two
// items do. Open starts the bar at the top, opens the menu and rests on Settings, and the tests
// then click Set1 or Set2. Either click has to close the panel and submenus and clear their flags,
// which ExpectMenusClosed verifies. Set1 shows a message and then tries to start the file manager,
// while Set2 shows the one ZemSettings dialog.
class Settings : public BarTest {
protected:
    // The bar at the top, the start menu open, the mouse on Settings.
    SettingMain& Open() {
        StartBar(0);
        bar->OpenStartMenu();
        menu = &shell.forms.Get<MainMenu>();
        Hover(menu->MenuSet);
        SettingMain& s = shell.forms.Get<SettingMain>();
        // Not fatal, since a fatal gtest assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(s.Visible());
        return s;
    }
    // Needs `menu`, so Open has to run first. The flags are checked along with the windows,
    // because a flag left at 1 would stop the next rest from opening its submenu.
    void ExpectMenusClosed() {
        EXPECT_FALSE(menu->Visible());
        EXPECT_FALSE(shell.forms.Get<SettingMain>().Visible());
        EXPECT_FALSE(shell.forms.Get<ShortcutMain>().Visible());
        EXPECT_EQ(bar->StartButCheck.Value(), 0);
        EXPECT_EQ(menu->ShortCutShow.Value(), 0);
        EXPECT_EQ(menu->SettingMainShow.Value(), 0);
    }
    MainMenu* menu = nullptr;
};

TEST_F(Settings, LooksAsLaidOut) {
    SettingMain& s = Open();
    EXPECT_EQ(s.Window()->size(), QSize(145, 49));
    EXPECT_EQ(s.GetBorderStyle(), BorderStyle::None);
    EXPECT_EQ(s.Set1.Widget()->geometry(), QRect(0, 0, 150, 25));
    // Starts on the last pixel row of Set1, and 24 + 25 gives the window's height of 49. The
    // pictures are 150 wide, so the window's 145 cuts off their right edge.
    EXPECT_EQ(s.Set2.Widget()->geometry(), QRect(0, 24, 150, 25));
    EXPECT_EQ(s.Set1.Picture().size(), QSize(150, 25));
    EXPECT_EQ(s.Set2.Picture().size(), QSize(150, 25));
    EXPECT_NE(s.Set1.Picture().toImage(), s.Set2.Picture().toImage());
    // Light blue ground at a corner of both pictures.
    EXPECT_EQ(s.Set1.Picture().toImage().pixelColor(148, 1), QColor(0xC8, 0xDC, 0xFF));
    EXPECT_EQ(s.Set2.Picture().toImage().pixelColor(148, 1), QColor(0xC8, 0xDC, 0xFF));
    struct L {
        Line* line;
        QRect rect;
    } lines[] = {{&s.Line1, {0, 0, 145, 1}},
                 {&s.Line2, {144, 0, 1, 49}},
                 {&s.Line3, {0, 0, 1, 49}},
                 {&s.Line4, {0, 48, 153, 1}},
                 {&s.Line5, {0, 24, 153, 1}}};
    const QObjectList kids = s.Client()->children();
    for (const L& l : lines) {
        EXPECT_EQ(l.line->Widget()->geometry(), l.rect) << l.line->Name().toStdString();
        // Later children are drawn in front in Qt. Set2 is itself in front of Set1, so being above
        // Set2 puts a line above both pictures.
        EXPECT_GT(kids.indexOf(l.line->Widget()), kids.indexOf(s.Set2.Widget()));
    }
    EXPECT_GT(kids.indexOf(s.Set2.Widget()), kids.indexOf(s.Set1.Widget())) << "Set2 in front";
}

TEST_F(Settings, ControlPanelTellsTheUserThenStartsTheFileManager) {
    FakeShell& sh = shell;
    SettingMain& s = Open();
    for (bool starts : {true, false}) {
        if (!starts) {
            // The click of the first pass closed the menus, so the submenu has to be opened again.
            bar->OpenStartMenu();
            Hover(menu->MenuSet);
            ASSERT_TRUE(s.Visible());
        }
        sh.launcher.failAll = !starts;
        // Stays at 99 if no message box appears, so 0 below also proves that one did.
        std::size_t attemptsWhileOpen = 99;
        sh.messages.whileOpen = [&](const MessageCall&) { attemptsWhileOpen = sh.launcher.attempts.size(); };
        ClickOn(s.Set1);
        ExpectMenusClosed();
        ASSERT_EQ(sh.messages.shown.size(), 1u);
        EXPECT_EQ(sh.messages.shown[0].text,
                  "Sorry, direct access to Control Panel will be in the next version. You can go "
                  "to Control Panel from Explorer.");
        EXPECT_EQ(sh.messages.shown[0].icon, vbInformation);
        EXPECT_EQ(attemptsWhileOpen, 0u) << "the file manager starts after the box is closed";
        ASSERT_EQ(sh.launcher.attempts.size(), 1u);
        EXPECT_EQ(sh.launcher.attempts[0].commandLine, "explorer.exe");
        EXPECT_EQ(sh.launcher.attempts[0].style, 1);
        // Both passes make one attempt, and only the successful one counts as a run.
        EXPECT_EQ(sh.launcher.runs.size(), starts ? 1u : 0u);
        // A failure to start it is silent.
        sh.messages.shown.clear();
        // The callback refers to a variable of this pass, so it is removed before that variable
        // goes out of scope.
        sh.messages.whileOpen = nullptr;
        sh.launcher.attempts.clear();
        sh.launcher.runs.clear();
    }
}

TEST_F(Settings, TheSecondItemShowsTheOneSettingsDialog) {
    SettingMain& s = Open();
    ClickOn(s.Set2);
    ExpectMenusClosed();
    // Get would load the dialog by itself, so it could not show that the click had done so.
    ZemSettings* dialog = shell.forms.Peek<ZemSettings>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Visible());
    bar->OpenStartMenu();
    Hover(menu->MenuSet);
    ClickOn(s.Set2);
    // The first dialog is still open during the second click, and the same pointer shows that it
    // was reused.
    EXPECT_EQ(shell.forms.Peek<ZemSettings>(), dialog) << "the same dialog, not a second";
    EXPECT_TRUE(dialog->Visible());
    EXPECT_TRUE(shell.messages.shown.empty());
    EXPECT_TRUE(shell.launcher.attempts.empty());
}

}  // namespace
}  // namespace zem::test
