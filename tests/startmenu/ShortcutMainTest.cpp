// The programs submenu: its load from the setting StartMenuPath, its layout,
// the chain drive -> folders -> files, a click on a file with and without
// the mini-mode box, the failure message, and the start menu's refresh.
#include "desktop/QuickDesktop.h"
#include "dialogs/About.h"
#include "dialogs/ZemSettings.h"
#include "shutdown/Shutdown.h"
#include "shutdown/Shutting.h"
#include "startmenu/MainFind.h"
#include "startmenu/MainMenu.h"
#include "startmenu/Run.h"
#include "startmenu/SettingMain.h"
#include "startmenu/ShortcutMain.h"
#include "fakes/BarHarness.h"
#include "taskbar/MainMini.h"
#include "taskbar/MenuState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

namespace zem::test {
namespace {

// The submenu falls back to this folder when StartMenuPath is missing. MakeDisk fills it, and the
// expected paths below are built from it.
const QString kPrograms = "C:\\WINDOWS\\Start Menu\\Programs";
// This is the tail of the failure message. The bare file name goes in front of it, as in "Could
// not execute file: Terminal.desktop" plus this text.
const QString kFailure =
    ". There was either a file system error, or you don't have any associations to that file.";

// Reads the raw bytes from the fake registry, so the stored form is checked and not what the shell
// would read back. A missing value and a value of another type both give a null string, which
// compares equal to "".
QString StoredText(const FakeRegistry& reg, const QString& name) {
    const HiveValue* v = reg.Find(name);
    if (!v || v->type != REG_SZ) return QString();
    QByteArray d = v->data;
    // One closing NUL is cut off if it is there, so the text compares equal with or without a
    // stored terminator.
    if (d.endsWith('\0')) d.chop(1);
    return QString::fromUtf8(d);
}

// The rows keep their display order, so comparing with an expected list checks the sorting as well
// as the contents.
QStringList Rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Lays out a small drive C: with the Programs folder and a drive D:.
void MakeDisk(FakeFileSystem& fs) {
    fs.AddDrive('D', "data");
    fs.AddDrive('Z', "");
    // The names go in unsorted on purpose: the file list is later expected to show Calculator
    // before Text Editor.
    fs.AddFiles(kPrograms + "\\Accessories", {"Text Editor.desktop", "Calculator.desktop"});
    fs.AddFolder(kPrograms + "\\Internet");
    fs.AddFiles(kPrograms, {"Terminal.desktop"});
    fs.AddFiles("C:\\", {"AUTOEXEC.BAT", "notes.txt"});
    fs.AddFolder("C:\\WINDOWS\\SYSTEM");
    fs.AddFiles("D:\\DATA", {"a.txt"});
    // The process starts on drive Z:, so that choosing C: is a change.
    fs.AddFolder("Z:\\home");
    // The current folder is kept per drive and the current drive separately, so both have to be
    // set to put the process on Z:.
    fs.SetCurrentFolder("Z:\\home");
    fs.currentDrive = 'Z';
}

// SetUp fills only the disk. The bar starts in Open(), so a test can still change the registry or
// the files before the submenu loads.
class Programs : public BarTest {
protected:
    void SetUp() override { MakeDisk(shell.files); }
    // The bar at the top, the start menu open and the mouse resting on its
    // Programs item.
    ShortcutMain& Open() {
        StartBar(0);
        bar->OpenStartMenu();
        menu = &shell.forms.Get<MainMenu>();
        Hover(menu->MenuProg);
        ShortcutMain& p = shell.forms.Get<ShortcutMain>();
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns a reference.
        EXPECT_TRUE(p.Visible());
        return p;
    }
    // A list widget takes its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates. The row must exist, since item(row) is null past the end.
    void ClickFile(ShortcutMain& p, int row) {
        QListWidget* list = p.LnkFile.ListWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // Rows count the parent folders too: with Programs shown, row 0 is c:\, row 3 is Programs
    // itself and row 4 is its first subfolder, Accessories.
    void DoubleClickFolder(ShortcutMain& p, int row) {
        QListWidget* list = p.LnkDir.ListWidget();
        test::DoubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    // Every form of the shell that could be loaded, by name.
    QStringList LoadedForms() {
        QStringList out;
        auto add = [&](bool loaded, const char* name) {
            if (loaded) out << name;
        };
        FormRegistry& f = shell.forms;
        add(f.IsLoaded<MainForm>(), "MainForm");
        add(f.IsLoaded<MainMini>(), "MainMini");
        // The main menu counts only while it is visible, unlike the other forms, which count as
        // soon as they are loaded. A hidden menu left in memory therefore does not appear in the
        // result.
        add(f.IsLoaded<MainMenu>() && f.Peek<MainMenu>()->Visible(), "MainMenu");
        add(f.IsLoaded<QuickDesktop>(), "QuickDesktop");
        add(f.IsLoaded<About>(), "About");
        // The zem:: is needed because testing::Test has a member named Run, which would be found
        // first inside the fixture.
        add(f.IsLoaded<zem::Run>(), "Run");
        add(f.IsLoaded<ZemSettings>(), "ZemSettings");
        add(f.IsLoaded<MainFind>(), "MainFind");
        add(f.IsLoaded<SettingMain>(), "SettingMain");
        add(f.IsLoaded<Shutdown>(), "Shutdown");
        add(f.IsLoaded<Shutting>(), "Shutting");
        add(f.IsLoaded<ShortcutMain>(), "ShortcutMain");
        // The names come in the order of the calls above, so an expected list has to be written in
        // that same order.
        return out;
    }
    // Null until Open() sets it; a test that uses it has to call Open() first.
    MainMenu* menu = nullptr;
};

TEST_F(Programs, LoadListsTheStartMenuFolderFromTheSetting) {
    struct Case {
        const char* what;
        QString setting;  // empty: missing
        QString shown;    // the folder both lists show
        // Only the missing setting is written. An existing value stays as it was, in its own
        // letter case and even when its folder does not exist.
        QString stored;   // StartMenuPath afterwards
    } cases[] = {
        {"missing: the default is written and listed", "", kPrograms, kPrograms},
        {"existing", "c:\\windows\\start menu\\programs\\accessories", kPrograms + "\\Accessories",
         "c:\\windows\\start menu\\programs\\accessories"},
        {"a folder on another drive", "D:\\DATA", "D:\\DATA", "D:\\DATA"},
        {"a folder that does not exist: drive C's current folder", "C:\\NOWHERE", "C:\\WINDOWS",
         "C:\\NOWHERE"},
    };
    for (const Case& c : cases) {
        // The setting is read when the submenu is created, so every case needs a shell of its own.
        FakeShell s;
        MakeDisk(s.files);
        // Drive C's current folder is made different from the default folder. That way the last
        // case can tell a fallback to C:\WINDOWS from a fallback to Programs.
        s.files.SetCurrentFolder("C:\\WINDOWS");
        if (!c.setting.isEmpty()) s.registry.PutString("StartMenuPath", c.setting);
        // Get creates the form and runs its load without showing it, which is why the submenu is
        // expected to be invisible below.
        ShortcutMain& p = s.forms.Get<ShortcutMain>();
        // The drive list shows C: in all four cases, even when both folder and file lists show
        // D:\DATA.
        EXPECT_EQ(p.LnkDrive.Drive(), "c: [drive_c]") << c.what;
        EXPECT_EQ(p.LnkDir.Path(), c.shown) << c.what;
        EXPECT_EQ(p.LnkFile.Path(), c.shown) << c.what;
        EXPECT_EQ(p.LnkFile.Pattern(), "*.*") << c.what;
        EXPECT_EQ(p.LnkFile.ListIndex(), -1) << c.what;
        EXPECT_EQ(p.MiniCheck.Value(), 0) << c.what;
        EXPECT_EQ(StoredText(s.registry, "StartMenuPath"), c.stored) << c.what;
        EXPECT_FALSE(p.Visible()) << c.what;
        EXPECT_TRUE(s.messages.shown.empty()) << c.what;
        s.Settle();
    }
}

TEST_F(Programs, LooksAsLaidOut) {
    ShortcutMain& p = Open();
    EXPECT_EQ(p.Window()->size(), QSize(181, 417));
    EXPECT_EQ(p.Window()->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xFF));
    // The controls overlap: the folder list ends at y 276 while the file list begins at 272, and
    // the drive list at 256 to 277 covers parts of both. The lists are also 185 px wide in a
    // window of 181, so their right edge is cut off.
    EXPECT_EQ(p.LnkDir.Widget()->geometry(), QRect(0, 0, 185, 276));
    EXPECT_EQ(p.LnkFile.Widget()->geometry(), QRect(0, 272, 185, 145));
    EXPECT_EQ(p.LnkDrive.Widget()->geometry(), QRect(128, 256, 57, 21));
    EXPECT_EQ(p.MiniCheck.Widget()->geometry(), QRect(168, 0, 17, 17));
    EXPECT_EQ(p.MiniCheck.Caption(), "");
    for (Control* c : std::initializer_list<Control*>{&p.LnkDir, &p.LnkFile, &p.LnkDrive, &p.MiniCheck})
        EXPECT_EQ(c->Widget()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xFF))
            << c->Name().toStdString();
    // Front to back: the drive list, the check box, the file list, the folder list.
    const QObjectList kids = p.Client()->children();
    // Qt paints child widgets in the order of the children list, so a higher index lies nearer to
    // the front.
    auto at = [&](Control& c) { return kids.indexOf(c.Widget()); };
    EXPECT_GT(at(p.LnkDrive), at(p.MiniCheck));
    EXPECT_GT(at(p.MiniCheck), at(p.LnkFile));
    EXPECT_GT(at(p.LnkFile), at(p.LnkDir));
    // The parents come first, from the root down to the open folder, followed by its subfolders.
    EXPECT_EQ(Rows(p.LnkDir.ListWidget()),
              (QStringList{"c:\\", "WINDOWS", "Start Menu", "Programs", "Accessories", "Internet"}));
    EXPECT_EQ(Rows(p.LnkFile.ListWidget()), QStringList{"Terminal.desktop"});
}

TEST_F(Programs, DoubleClickingACategoryAndClickingALinkOpensItAfterClosingTheMenus) {
    ShortcutMain& p = Open();
    DoubleClickFolder(p, 4);  // Accessories
    EXPECT_EQ(p.LnkDir.Path(), kPrograms + "\\Accessories");
    EXPECT_EQ(Rows(p.LnkFile.ListWidget()), (QStringList{"Calculator.desktop", "Text Editor.desktop"}));
    EXPECT_TRUE(shell.launcher.opens.empty()) << "opening a folder opens no file";
    // Row 1 is Text Editor because the list is sorted, with Calculator at row 0.
    ClickFile(p, 1);
    const QString path = kPrograms + "\\Accessories\\Text Editor.desktop";
    EXPECT_EQ(shell.launcher.opens, std::vector<QString>{path});
    EXPECT_EQ(p.Caption(), path);
    EXPECT_FALSE(p.Visible());
    EXPECT_FALSE(menu->Visible());
    EXPECT_FALSE(shell.forms.Get<SettingMain>().Visible());
    // The flags have to fall back to 0 together with the hidden windows, since the next hover and
    // click decide by them.
    EXPECT_EQ(menu->ShortCutShow.Value(), 0);
    EXPECT_EQ(menu->SettingMainShow.Value(), 0);
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    EXPECT_TRUE(shell.messages.shown.empty());

    // The next opening keeps the folder the user browsed to; an arrow key
    // opens the newly selected file as a click does.
    bar->OpenStartMenu();
    // The submenu was hidden and not unloaded, so its load does not run again and the setting does
    // not replace the browsed folder.
    Hover(menu->MenuProg);
    EXPECT_TRUE(p.Visible());
    EXPECT_EQ(p.LnkDir.Path(), kPrograms + "\\Accessories");
    // Text Editor at row 1 is still the current row, so one step up selects Calculator at row 0.
    QTest::keyClick(p.LnkFile.ListWidget(), Qt::Key_Up);
    EXPECT_EQ(shell.launcher.opens.back(), kPrograms + "\\Accessories\\Calculator.desktop");
    // Exactly two opens show that reopening the submenu with a file still selected opened nothing
    // by itself.
    EXPECT_EQ(shell.launcher.opens.size(), 2u);
    EXPECT_FALSE(p.Visible());
}

// The root path "C:\" already ends in a backslash, and another one is put before the file name,
// giving two. In a deeper folder such as Accessories there is just one.
TEST_F(Programs, AtADrivesRootThePathHasADoubledBackslash) {
    shell.registry.PutString("StartMenuPath", "C:\\");
    ShortcutMain& p = Open();
    // This is an ASSERT because the click needs row 0 to exist.
    ASSERT_EQ(Rows(p.LnkFile.ListWidget()), (QStringList{"AUTOEXEC.BAT", "notes.txt"}));
    ClickFile(p, 0);
    EXPECT_EQ(shell.launcher.opens, std::vector<QString>{"C:\\\\AUTOEXEC.BAT"});
    EXPECT_EQ(p.Caption(), "C:\\\\AUTOEXEC.BAT");
}

TEST_F(Programs, ARefusedOpenShowsTheFailureMessage) {
    struct Case {
        int result;
        // Results up to 32 count as failure and larger ones as success, as with ShellExecute. The
        // cases 32 and 33 sit on the two sides of that limit.
        bool fails;
    } cases[] = {{0, true}, {2, true}, {31, true}, {32, true}, {33, false}, {42, false}};
    for (const Case& c : cases) {
        FakeShell s;
        MakeDisk(s.files);
        MainForm& b = StartBarOn(s, 0);
        b.OpenStartMenu();
        MainMenu& m = s.forms.Get<MainMenu>();
        test::Hover(m.MenuProg.Widget(), QPoint(20, 20));
        ShortcutMain& p = s.forms.Get<ShortcutMain>();
        s.launcher.openResult = c.result;
        bool menusClosedFirst = false;
        // The hook runs while the message is up, so it sees whether the menus were already hidden
        // by then. On success no message comes, the flag stays false and is not checked.
        s.messages.whileOpen = [&](const MessageCall&) { menusClosedFirst = !m.Visible() && !p.Visible(); };
        QListWidget* list = p.LnkFile.ListWidget();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(s.launcher.opens.size(), 1u) << c.result;
        if (c.fails) {
            // The ASSERT guards the access to shown[0] in the lines that follow.
            ASSERT_EQ(s.messages.shown.size(), 1u) << c.result;
            EXPECT_EQ(s.messages.shown[0].text, "Could not execute file: Terminal.desktop" + kFailure);
            EXPECT_EQ(s.messages.shown[0].icon, vbExclamation);
            EXPECT_EQ(s.messages.shown[0].title, "");
            EXPECT_TRUE(menusClosedFirst) << c.result;
        } else {
            EXPECT_TRUE(s.messages.shown.empty()) << c.result;
        }
        s.Settle();
    }
}

TEST_F(Programs, WithTheMiniBoxTheShellCollapsesThenOpensTheFileOnceThenUnloadsTheSubmenu) {
    ShortcutMain& p = Open();
    // Three more windows are opened so that the collapse has something to unload; none of them may
    // show up in the lists below.
    shell.forms.Get<QuickDesktop>().Show();
    shell.forms.Get<About>().Show();
    shell.forms.Get<ZemSettings>().Show();
    ClickOn(p.MiniCheck);
    ASSERT_EQ(p.MiniCheck.Value(), 1);
    const float barTop = 0;
    // The state is recorded from inside the open call, because the submenu is gone once the click
    // has been worked through.
    QStringList loadedWhileOpening;
    bool miniShownWhileOpening = false;
    QString captionWhileOpening;
    shell.launcher.whileOpening = [&](const QString&) {
        loadedWhileOpening = LoadedForms();
        miniShownWhileOpening = shell.forms.Get<MainMini>().Visible();
        captionWhileOpening = p.Caption();
    };
    ClickFile(p, 0);
    EXPECT_EQ(shell.launcher.opens, std::vector<QString>{kPrograms + "\\Terminal.desktop"});
    // The submenu must still be loaded at this moment, as its own click handler is the one opening
    // the file.
    EXPECT_EQ(loadedWhileOpening, (QStringList{"MainMini", "ShortcutMain"}));
    EXPECT_TRUE(miniShownWhileOpening);
    EXPECT_EQ(captionWhileOpening, kPrograms + "\\Terminal.desktop");
    // Settle lets the pending unload finish. After it p refers to a form that no longer exists, so
    // the caption was copied earlier and p is not used again.
    shell.Settle();
    EXPECT_EQ(LoadedForms(), QStringList{"MainMini"});
    // Peek returns null for a form that is not loaded, where Get would create one and hide the
    // failure.
    MainMini* mini = shell.forms.Peek<MainMini>();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->Visible());
    EXPECT_EQ(mini->Left(), 0.f);
    EXPECT_EQ(mini->Top(), barTop);
    EXPECT_TRUE(shell.messages.shown.empty());
    EXPECT_EQ(shell.forms.PendingGarbage(), 0u);
}

TEST_F(Programs, AFailedOpenInMiniModeLeavesTheMiniWindowAndTheHiddenSubmenu) {
    ShortcutMain& p = Open();
    ClickOn(p.MiniCheck);
    // A result of 2 is a failure. The shell has already collapsed by then, but the unload of the
    // submenu is skipped, so p stays valid after Settle.
    shell.launcher.openResult = 2;
    ClickFile(p, 0);
    shell.Settle();
    EXPECT_EQ(shell.launcher.opens.size(), 1u);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "Could not execute file: Terminal.desktop" + kFailure);
    EXPECT_EQ(LoadedForms(), (QStringList{"MainMini", "ShortcutMain"}));
    EXPECT_FALSE(p.Visible());
    EXPECT_EQ(p.MiniCheck.Value(), 1);
}

TEST_F(Programs, TheMiniBoxStaysUntilTheSubmenuIsMadeAgain) {
    ShortcutMain& p = Open();
    ClickOn(p.MiniCheck);
    // Closing the menus only hides the submenu, so its check box keeps the value.
    CloseMenus(shell.forms);
    bar->OpenStartMenu();
    Hover(menu->MenuProg);
    EXPECT_EQ(shell.forms.Get<ShortcutMain>().MiniCheck.Value(), 1);
    shell.forms.Unload<ShortcutMain>();
    shell.Settle();
    // The form is fetched anew because p went away with the unload. The new one starts with the
    // box unchecked.
    EXPECT_EQ(shell.forms.Get<ShortcutMain>().MiniCheck.Value(), 0);
}

TEST_F(Programs, ChoosingADriveMovesBothListsToItsCurrentFolder) {
    // This sets the folder that drive D: will show. Without it the choice of D: could not be told
    // from a move to its root.
    shell.files.SetCurrentFolder("D:\\DATA");
    ShortcutMain& p = Open();
    QComboBox* box = p.LnkDrive.Combo();
    const int d = box->findText("d: [data]");
    ASSERT_GE(d, 0);
    box->setCurrentIndex(d);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the signal is raised by hand.
    Q_EMIT box->activated(d);
    EXPECT_EQ(p.LnkDir.Path(), "D:\\DATA");
    EXPECT_EQ(p.LnkFile.Path(), "D:\\DATA");
    EXPECT_EQ(Rows(p.LnkFile.ListWidget()), QStringList{"a.txt"});
    EXPECT_TRUE(p.Visible()) << "a drive choice closes nothing";

    // A drive that cannot be read: told, and both lists stay.
    shell.files.unreadable << "C:\\WINDOWS\\Start Menu\\Programs";
    const int c = box->findText("c: [drive_c]");
    box->setCurrentIndex(c);
    Q_EMIT box->activated(c);
    // The drive list returns to D: as well, so that the three controls keep agreeing.
    EXPECT_EQ(p.LnkDrive.Drive(), "d: [data]");
    EXPECT_EQ(p.LnkDir.Path(), "D:\\DATA");
    EXPECT_EQ(shell.messages.shown.size(), 1u);
}

TEST_F(Programs, EachOpeningReadsTheFoldersAgainButNotWhileOpen) {
    ShortcutMain& p = Open();
    shell.files.AddFolder(kPrograms + "\\Games");
    // The count is taken with the submenu open and Games already on the disk, so the differences
    // below come from the hovers alone.
    const int before = shell.files.folderListings;
    Hover(menu->MenuProg);  // already open: nothing
    EXPECT_EQ(shell.files.folderListings, before);
    // Moving to Help closes the submenu, which makes the next move onto Programs a new opening.
    Hover(menu->MenuHelp);
    Hover(menu->MenuProg);
    EXPECT_EQ(shell.files.folderListings, before + 1);
    EXPECT_EQ(Rows(p.LnkDir.ListWidget()),
              (QStringList{"c:\\", "WINDOWS", "Start Menu", "Programs", "Accessories", "Games",
                           "Internet"}));
    // The folder shown was removed: the list keeps what it showed.
    Hover(menu->MenuHelp);
    shell.files.Remove(kPrograms);
    Hover(menu->MenuProg);
    EXPECT_TRUE(p.Visible());
    // ListCount leaves out the parents: seven rows are shown, but only Accessories, Games and
    // Internet count, which makes 3.
    EXPECT_EQ(p.LnkDir.ListCount(), 3);
    EXPECT_TRUE(shell.messages.shown.empty());
}

// The submenu is not managed: a press in a list takes the keyboard focus for
// it (for the arrow keys), and hiding it gives the focus back.
TEST_F(Programs, TheFirstOpeningReadsTheProgramsFolderOnce) {
    shell.files.listed.clear();
    ShortcutMain& p = Open();
    // Creating the submenu and showing it happen in one go here, and together they may list the
    // folder just once.
    EXPECT_EQ(shell.files.listed.count(kPrograms), 1) << shell.files.listed.join(", ").toStdString();
    EXPECT_EQ(Rows(p.LnkDir.ListWidget()),
              (QStringList{"c:\\", "WINDOWS", "Start Menu", "Programs", "Accessories", "Internet"}));
    EXPECT_EQ(Rows(p.LnkFile.ListWidget()), QStringList{"Terminal.desktop"});

    // The next opening, in a later turn of the event loop, reads it again
    // although nothing changed.
    Hover(menu->MenuHelp);
    shell.Settle();
    Hover(menu->MenuProg);
    // The count runs on from the first opening, so 2 means one further reading.
    EXPECT_EQ(shell.files.listed.count(kPrograms), 2);
}

// Opening the start menu reads the submenu's folder ahead (the setting's,
// else the default), without making the submenu or writing the setting; the
// submenu still reads the folder itself when it opens.
TEST_F(Programs, OpeningTheStartMenuReadsTheProgramsFolderAhead) {
    struct Case {
        const char* what;
        QString setting;  // empty: missing
        QString ahead;
    } cases[] = {
        {"missing: the default", "", kPrograms},
        {"a folder on another drive", "D:\\DATA", "D:\\DATA"},
    };
    for (const Case& c : cases) {
        FakeShell s;
        MakeDisk(s.files);
        if (!c.setting.isEmpty()) s.registry.PutString("StartMenuPath", c.setting);
        MainForm& b = StartBarOn(s, 0);
        // Cleared after the bar has started, so that just the opening of the start menu is
        // measured.
        s.files.listed.clear();
        b.OpenStartMenu();
        EXPECT_EQ(s.files.readAhead, QStringList{c.ahead}) << c.what;
        EXPECT_FALSE(s.forms.IsLoaded<ShortcutMain>()) << c.what;
        // Reading ahead is recorded in readAhead and not in listed, so the single listing expected
        // after the hover is the submenu's own.
        EXPECT_TRUE(s.files.listed.isEmpty()) << c.what;
        // For the missing setting both sides are empty strings, which shows that the default was
        // not written.
        EXPECT_EQ(StoredText(s.registry, "StartMenuPath"), c.setting) << c.what;
        Hover(s.forms.Get<MainMenu>().MenuProg);
        EXPECT_EQ(s.files.listed.count(c.ahead), 1) << c.what;
        s.Settle();
    }
}

TEST_F(Programs, APressInAListTakesTheFocusUntilTheSubmenuHides) {
    ShortcutMain& p = Open();
    // The bar is made the active window so that the submenu provably does not have the focus
    // before the press.
    QApplication::setActiveWindow(bar->Window());
    ASSERT_FALSE(p.Window()->isActiveWindow());
    // The counters may already have moved during the opening, so the checks compare with these
    // starting values.
    const int taken = shell.windows.focusTaken, returned = shell.windows.focusReturned;
    QListWidget* dir = p.LnkDir.ListWidget();
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(dir->item(4)).center());
    // The second press comes while the focus is already held, so focusTaken goes up by one for the
    // two presses together.
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualItemRect(dir->item(5)).center());
    EXPECT_EQ(shell.windows.focusTaken, taken + 1);
    EXPECT_EQ(shell.windows.focusReturned, returned);
    Hover(menu->MenuHelp);
    EXPECT_FALSE(p.Visible());
    EXPECT_EQ(shell.windows.focusReturned, returned + 1);
    // This time the submenu opens and closes without a press, so there is no focus to give back.
    Hover(menu->MenuProg);
    Hover(menu->MenuHelp);
    EXPECT_EQ(shell.windows.focusReturned, returned + 1) << "given back only when taken";
}

}  // namespace
}  // namespace zem::test
