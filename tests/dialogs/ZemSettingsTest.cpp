// The settings dialog: its look and keyboard order, the load from the store,
// the five writes from the live state and the store's rules for the texts,
// a value the store rejects, the close box, and "Free up memory" with the
// system giving or refusing the blocks.
#include "dialogs/ZemSettings.h"
#include "fakes/FakePlatform.h"
#include "fakes/StoredValues.h"
#include "startmenu/Run.h"
#include "taskbar/BarHarness.h"
#include "taskbar/MainForm.h"

#include "core/basRegistry.h"
#include "platform/linux/FileRegistry.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <optional>

namespace zem::test {
namespace {

// The stored REG_SZ bytes, terminator included; nothing for another type.
std::optional<QByteArray> StoredText(const FakeRegistry& reg, const QString& name) {
    // Find gives null for a value that is not there, so a missing value and one of another type
    // both come back as nullopt. Neither can equal an expected byte string, not even the one-byte
    // empty text.
    const HiveValue* v = reg.Find(name);
    if (!v || v->type != REG_SZ) return std::nullopt;
    return v->data;
}

// Each test gets its own fixture object, hence its own registry, messages and forms. The bar is up
// before the test body runs, because the dialog saves the bar's state along with the two paths.
class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override { bar = &StartBarOn(shell, 0); }
    void TearDown() override { shell.Settle(); }
    // While the dialog is loaded, Get hands back the same object, so a second call does not reload
    // the boxes.
    ZemSettings& Open() {
        ZemSettings& d = shell.forms.Get<ZemSettings>();
        d.Show();
        return d;
    }
    // The click point lies well inside the 249 x 33 button. A save that succeeds unloads the
    // dialog, so the caller must not use d after it unless the save was expected to stop.
    void Save(ZemSettings& d) {
        QTest::mouseClick(d.ZemSaveSettings.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
    }
    // Types into a box as the user does: the old text selected and replaced.
    void Type(TextBox& box, const QString& text) {
        box.Edit()->selectAll();
        // Delete is pressed on its own because keyClicks with an empty text sends no key: without
        // it, typing "" would leave the old text in the box.
        QTest::keyClick(box.Edit(), Qt::Key_Delete);
        QTest::keyClicks(box.Edit(), text);
    }
    FakeShell shell;
    MainForm* bar = nullptr;
};

TEST_F(SettingsDialog, LooksAsLaidOutWithTheSaveButtonFirstInTheKeyboardOrder) {
    ZemSettings& d = Open();
    EXPECT_EQ(d.Caption(), "Zembrel settings");
    EXPECT_EQ(d.GetBorderStyle(), BorderStyle::FixedToolWindow);
    EXPECT_TRUE(d.Window()->windowFlags() & Qt::Tool);
    EXPECT_TRUE(d.Window()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(d.Window()->windowFlags() & Qt::WindowMinMaxButtonsHint);
    // At 15 twips to the pixel, 3975 / 15 = 265 and 3405 / 15 = 227.
    EXPECT_EQ(d.Client()->size(), QSize(265, 227));  // 3975 x 3405 twips
    EXPECT_NE(std::find(shell.windows.skipTaskbar.begin(), shell.windows.skipTaskbar.end(), d.Window()),
              shell.windows.skipTaskbar.end());
    // Centred on a 1024 x 768 screen, in twips: (15360 - 3975) / 2 = 5692.5 here and (11520 -
    // 3405) / 2 = 4057.5 for the top. Dividing by 2.f keeps the half twip that integer division
    // would drop.
    EXPECT_EQ(d.Left(), (1024 * 15 - 3975) / 2.f);
    EXPECT_EQ(d.Top(), (768 * 15 - 3405) / 2.f);

    // Geometry is in pixels relative to the parent. The two path captions are 297 wide from x = 8
    // and so reach 305, past the client width of 265; that is the expected layout.
    struct Place {
        Control& c;
        QRect px;
        QString text;
    } places[] = {
        {d.StartMenuPathText, {8, 8, 297, 17}, "Start Menu path:"},
        {d.StartMenuPath, {8, 24, 249, 19}, ""},
        {d.DesktopPathText, {8, 56, 297, 17}, "Desktop path:"},
        {d.DesktopPath, {8, 72, 249, 19}, ""},
        {d.Label1, {8, 104, 249, 25}, "     Zembrel also saves the position of your taskbar."},
        {d.FreeMemory, {8, 128, 249, 33}, "Free up memory"},
        {d.ZemSaveSettings, {8, 168, 249, 33}, "Save settings"},
        {d.Label2, {8, 208, 249, 17}, "     There will be more settings in the next version."},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.c.Widget()->geometry(), p.px) << p.c.Name().toStdString();
        // The two casts pick the controls whose text is compared. A text box passes neither, so
        // its empty text in the table is not checked, just its place.
        if (auto* l = dynamic_cast<Label*>(&p.c)) { EXPECT_EQ(l->Caption(), p.text); }
        if (auto* b = qobject_cast<QPushButton*>(p.c.Widget())) { EXPECT_EQ(b->text(), p.text); }
    }

    EXPECT_EQ(d.Window()->focusWidget(), d.ZemSaveSettings.Widget());
    QWidget* order[] = {d.ZemSaveSettings.Widget(), d.StartMenuPath.Edit(), d.DesktopPath.Edit(),
                        d.FreeMemory.Widget()};
    // Three steps are checked, from each entry to the one after it; the wrap from the last control
    // back to the first is not.
    for (int i = 0; i + 1 < 4; ++i) {
        // Qt's focus chain also holds widgets the Tab key skips, such as labels, so the walk
        // passes over those without TabFocus before comparing.
        QWidget* next = order[i]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(SettingsDialog, LoadFillsTheBoxesFromTheStore) {
    // put fills the store; desktop and startMenu are the texts the boxes must then show.
    struct Case {
        const char* name;
        std::function<void(FakeRegistry&)> put;
        QString desktop, startMenu;
    } cases[] = {
        {"neither saved", [](FakeRegistry&) {}, "", ""},
        {"texts",
         [](FakeRegistry& r) {
             r.PutString("DesktopPath", "C:\\WINDOWS\\Desktop");
             r.PutString("StartMenuPath", "C:\\WINDOWS\\Start Menu\\Programs");
         },
         "C:\\WINDOWS\\Desktop", "C:\\WINDOWS\\Start Menu\\Programs"},
        {"an integer shows its digits",
         [](FakeRegistry& r) {
             r.PutDword("DesktopPath", 123);
             // The DWORD holds 4294967289, the unsigned form of -7. The expected "-7" pins that
             // the load reads it as a signed number.
             r.PutDword("StartMenuPath", std::uint32_t(-7));
         },
         "123", "-7"},
        {"another type reads as empty",
         [](FakeRegistry& r) { r.Put("DesktopPath", REG_EXPAND_SZ, QByteArray("C:\\x\0", 5)); },
         "", ""},
    };
    for (const Case& c : cases) {
        // A shell per case keeps the values of one case out of the next.
        FakeShell s;
        StartBarOn(s, 0);
        // The values must be in place before Get: the boxes are filled as the form is created, and
        // this test does not call Show at all.
        c.put(s.registry);
        ZemSettings& d = s.forms.Get<ZemSettings>();
        EXPECT_EQ(d.DesktopPath.Text(), c.desktop) << c.name;
        EXPECT_EQ(d.StartMenuPath.Text(), c.startMenu) << c.name;
        EXPECT_TRUE(s.messages.shown.empty()) << c.name;
        s.Settle();
    }
}

// The five writes, in order, from the live state; the texts as the store
// keeps them.
TEST_F(SettingsDialog, SaveWritesTheLiveStateInOrder) {
    // live runs after the bar is up and before the dialog opens. The alternative held by a stored
    // variant also fixes the type: QByteArray expects REG_SZ, int32 a DWORD. So "123" is kept as
    // the number 123, while 4294967296, one more than 32 bits can hold, stays text of 10 digits
    // and a terminator, 11 bytes. The padded path loses its blanks: 18 characters and the
    // terminator make 19. An empty box is stored as a lone terminator, not left out.
    struct Case {
        const char* name;
        std::function<void(FakeShell&)> live;
        QString desktop, startMenu;  // typed
        std::optional<std::uint32_t> autorun, easy, position;
        std::variant<QByteArray, std::int32_t> desktopStored, startMenuStored;
        QString desktopShown;  // when the dialog opens again
    } cases[] = {
        {"blanks around a path", [](FakeShell&) {}, "  C:\\WINDOWS\\Desktop  ", "C:\\Progs", 0, 0,
         0, QByteArray("C:\\WINDOWS\\Desktop\0", 19), QByteArray("C:\\Progs\0", 9),
         "C:\\WINDOWS\\Desktop"},
        {"digits only", [](FakeShell&) {}, "123", "", 0, 0, 0, std::int32_t(123),
         QByteArray("\0", 1), "123"},
        {"a number beyond 64 bits stays text",
         [](FakeShell&) {}, "123456789012345678901", "4294967296", 0, 0, 0,
         QByteArray("123456789012345678901\0", 22), QByteArray("4294967296\0", 11),
         "123456789012345678901"},
        {"hover switch at 2", [](FakeShell& s) { s.forms.Get<MainForm>().MMEasySwitch.SetValue(2); },
         "", "", 0, 2, 0, QByteArray("\0", 1), QByteArray("\0", 1), ""},
        {"bar moved to 6000", [](FakeShell& s) { s.forms.Get<MainForm>().SetTop(6000); }, "", "", 0,
         0, 6000, QByteArray("\0", 1), QByteArray("\0", 1), ""},
        {"run dialog not loaded: the stored choice",
         [](FakeShell& s) { s.registry.PutDword("Autorun", 1); }, "", "", 1, 0, 0,
         QByteArray("\0", 1), QByteArray("\0", 1), ""},
        {"run dialog open and ticked",
         [](FakeShell& s) {
             // Here the run dialog is already loaded when the save happens, unlike in the other
             // cases, where the save has to create it to read its check box.
             zem::Run& run = s.forms.Get<zem::Run>();
             run.Show();
             run.AutorunCheck.UserClick();
         },
         "", "", 1, 0, 0, QByteArray("\0", 1), QByteArray("\0", 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell s;
        StartBarOn(s, 0);
        c.live(s);
        // Taken before the save, because the save itself loads the run dialog and the answer would
        // then be true in every case.
        const bool runWasLoaded = s.forms.IsLoaded<zem::Run>();
        ZemSettings& d = s.forms.Get<ZemSettings>();
        d.Show();
        Type(d.DesktopPath, c.desktop);
        Type(d.StartMenuPath, c.startMenu);
        // Drops the names logged by the start-up, the live step and the opening of the dialog, so
        // that what follows belongs to the save.
        s.registry.setNames.clear();
        QTest::mouseClick(d.ZemSaveSettings.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
        // A copy, so that later writes to the registry cannot change the list being checked.
        const QStringList order = s.registry.setNames;
        // Before them only the run dialog's own load may write its default.
        EXPECT_LE(order.size(), 6);
        // Six names mean one default and the five writes; the extra one has to be Autorun and has
        // to come first.
        if (order.size() == 6) { EXPECT_EQ(order[0], "Autorun"); }
        const QStringList five = {"Autorun", "StartEasy", "Position", "DesktopPath", "StartMenuPath"};
        // The last five names are compared: from index 1 when the default was written, from index
        // 0 when it was not.
        EXPECT_EQ(order.mid(order.size() - 5), five);
        EXPECT_EQ(StoredDword(s.registry, "Autorun"), c.autorun);
        EXPECT_EQ(StoredDword(s.registry, "StartEasy"), c.easy);
        EXPECT_EQ(StoredDword(s.registry, "Position"), c.position);
        // The held alternative chooses the reader. StoredText gives nothing for a DWORD, so a path
        // stored with the wrong type fails here too.
        auto check = [&](const QString& name, const std::variant<QByteArray, std::int32_t>& want) {
            if (std::holds_alternative<QByteArray>(want))
                EXPECT_EQ(StoredText(s.registry, name), std::get<QByteArray>(want)) << name.toStdString();
            else
                EXPECT_EQ(StoredDword(s.registry, name), std::uint32_t(std::get<std::int32_t>(want))) << name.toStdString();
        };
        check("DesktopPath", c.desktopStored);
        check("StartMenuPath", c.startMenuStored);
        EXPECT_FALSE(s.forms.IsLoaded<ZemSettings>()) << "unloaded after the save";
        // The save leaves the run dialog loaded whether or not it was loaded before.
        EXPECT_EQ(s.forms.IsLoaded<zem::Run>(), true);
        // The run dialog is known to be loaded at this point, so Get returns the one the save made
        // and does not create another.
        if (!runWasLoaded) { EXPECT_FALSE(s.forms.Get<zem::Run>().Visible()) << "created hidden"; }
        EXPECT_TRUE(s.messages.shown.empty());
        s.Settle();
        // The dialog was unloaded, so Get creates it anew and the text comes from the store: the
        // path without its blanks, or the digits of the stored number.
        EXPECT_EQ(s.forms.Get<ZemSettings>().DesktopPath.Text(), c.desktopShown) << "reopened";
        s.Settle();
    }
}

TEST_F(SettingsDialog, SpaceOnTheFocusedSaveButtonSaves) {
    ZemSettings& d = Open();
    d.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.Window()));
    // keyClick is a press and a release; a Qt push button clicks when Space is released.
    QTest::keyClick(d.ZemSaveSettings.Widget(), Qt::Key_Space);
    EXPECT_FALSE(shell.forms.IsLoaded<ZemSettings>());
    // Both boxes were left alone, yet the value must exist: a lone terminator shows that the save
    // ran, where a missing value would give nullopt.
    EXPECT_EQ(StoredText(shell.registry, "DesktopPath"), QByteArray("\0", 1));
}

TEST_F(SettingsDialog, TheCloseBoxWritesNothingAndLosesTheEdits) {
    ZemSettings& d = Open();
    Type(d.DesktopPath, "C:\\elsewhere");
    // Makes the live position differ from the stored 0, so a save on closing would show up as
    // 6000.
    bar->SetTop(6000);
    // Counted after the typing and the move, so that just the closing is measured.
    const int sets = shell.registry.sets;
    d.Window()->close();
    EXPECT_FALSE(shell.forms.IsLoaded<ZemSettings>());
    EXPECT_EQ(shell.registry.sets, sets);
    EXPECT_EQ(StoredDword(shell.registry, "Position"), 0u) << "not even the position";
    shell.Settle();
    // A new dialog loads from the store, which has no such value, so the typed text is gone.
    EXPECT_EQ(shell.forms.Get<ZemSettings>().DesktopPath.Text(), "");
}

TEST_F(SettingsDialog, ASecondShowingBringsTheSameDialogForward) {
    ZemSettings& d = Open();
    Type(d.StartMenuPath, "C:\\typed");
    ZemSettings& again = shell.forms.Get<ZemSettings>();
    again.Show();
    EXPECT_EQ(&again, &d);
    // The typed text was not saved, so it would vanish if showing the dialog again ran the load.
    EXPECT_EQ(again.StartMenuPath.Text(), "C:\\typed") << "not loaded again";
}

// The store rejects a number beyond the signed 32-bit range (here the
// bar's top): what came before is stored, the program goes on, the dialog
// stays with what the user typed and says which value was not saved.
TEST_F(SettingsDialog, AValueTheStoreRejectsStopsTheSaveThereAndSaysWhich) {
    // Moves the switch off 0, so that the StartEasy check below proves a write and not a value
    // that was there before.
    shell.forms.Get<MainForm>().MMEasySwitch.SetValue(1);
    ZemSettings& d = Open();
    Type(d.DesktopPath, "C:\\kept");
    // 3,000,000,000 lies above 2,147,483,647, the largest signed 32-bit number, though it would
    // still fit in an unsigned one.
    bar->SetTop(3e9f);
    // The programs submenu, created by the menus, may have stored its
    // default already: the save must leave whatever is there.
    const HiveValue* menuPath = shell.registry.Find("StartMenuPath");
    // The bytes are copied because the pointer refers to the registry's own entry, which a save
    // could change; the value is looked up again afterwards for the same reason.
    const std::optional<QByteArray> menuPathBefore =
        menuPath ? std::optional<QByteArray>(menuPath->data) : std::nullopt;
    Save(d);
    EXPECT_EQ(StoredDword(shell.registry, "Autorun"), 0u);
    EXPECT_EQ(StoredDword(shell.registry, "StartEasy"), 1u);
    EXPECT_EQ(StoredDword(shell.registry, "Position"), 0u) << "the start-up's value is left";
    // DesktopPath comes after Position in the write order, so the save must stop before reaching
    // it.
    EXPECT_EQ(shell.registry.Find("DesktopPath"), nullptr);
    menuPath = shell.registry.Find("StartMenuPath");
    EXPECT_EQ(menuPath ? std::optional<QByteArray>(menuPath->data) : std::nullopt, menuPathBefore);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_TRUE(shell.messages.shown[0].text.contains("Position")) << shell.messages.shown[0].text.toStdString();
    EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
    ASSERT_TRUE(shell.forms.IsLoaded<ZemSettings>());
    EXPECT_EQ(d.DesktopPath.Text(), "C:\\kept");
    // Put right, the next save goes through.
    bar->SetTop(0);
    // The save starts over from Autorun; the values stored by the first attempt are simply written
    // again.
    Save(d);
    EXPECT_EQ(StoredText(shell.registry, "DesktopPath"), QByteArray("C:\\kept\0", 8));
    EXPECT_FALSE(shell.forms.IsLoaded<ZemSettings>());
}

// A disk that refuses a write mid-save (full, read-only) is told in the
// dialog, as a rejected value is: the dialog stays with what the user typed.
TEST_F(SettingsDialog, AWriteTheDiskRefusesStopsTheSaveThereAndSaysWhy) {
    ZemSettings& d = Open();
    Type(d.DesktopPath, "C:\\kept");
    // Writes of this one name fail, so the three before it go through and StartMenuPath after it
    // must not be tried.
    shell.registry.failSetOf = {"DesktopPath"};
    shell.registry.setNames.clear();
    Save(d);
    // The run dialog, created for its check box, may store its default first.
    ASSERT_GE(shell.registry.setNames.size(), 4);
    // The fake logs a name even when it refuses the write, so the refused DesktopPath is the last
    // of the four.
    EXPECT_EQ(shell.registry.setNames.mid(shell.registry.setNames.size() - 4),
              (QStringList{"Autorun", "StartEasy", "Position", "DesktopPath"}));
    EXPECT_EQ(shell.registry.Find("DesktopPath"), nullptr);
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    const QString text = shell.messages.shown[0].text;
    EXPECT_TRUE(text.startsWith("The setting DesktopPath was not saved: No space left on device."))
        << text.toStdString();
    EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);
    ASSERT_TRUE(shell.forms.IsLoaded<ZemSettings>());
    EXPECT_TRUE(d.Window()->isVisible());
    EXPECT_EQ(d.DesktopPath.Text(), "C:\\kept");
    // The mark has to be cleared on the failing way out of the save as well, or later failures
    // outside the dialog would go untold.
    EXPECT_FALSE(shell.registry.callerTells) << "the store tells other writes' failures again";
    // With room again, the same save goes through and closes the dialog.
    shell.registry.failSetOf.clear();
    Save(d);
    EXPECT_EQ(StoredText(shell.registry, "DesktopPath"), QByteArray("C:\\kept\0", 8));
    EXPECT_FALSE(shell.forms.IsLoaded<ZemSettings>());
}

// The same with the real hive file: a full file system (a small tmpfs,
// where one can be mounted) and a hive file without its write bit.
TEST_F(SettingsDialog, TheHiveFileRefusingASaveKeepsTheDialogOpen) {
    // Declared before the unmount guard and so destroyed after it: the file system is detached
    // first, then the directory is deleted.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zembrel";
    // The folder must exist before the mount, which needs a directory to attach to.
    QDir().mkpath(folder);
    // Whatever happens, nothing stays mounted.
    struct Unmount {
        QByteArray path;
        // MNT_DETACH detaches the mount even while files on it are open. With nothing mounted the
        // call just fails, and the result is ignored.
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    struct Case {
        const char* what;
        std::function<bool()> make;  // false: cannot be made here
        const char* why;
    } cases[] = {
        {"full disk",
         [&] {
             // Mounting needs privileges that an ordinary user lacks; false then leads to a
             // printed note, not to a failed test.
             if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
                 return false;
             // Seeded after the mount, since a mount hides what the folder held before. The hive
             // file must exist before the space runs out.
             FileRegistry seed(folder + "/registry.reg");
             SetRegistryValue(seed, HKEY_LOCAL_MACHINE, kSettingsKey, "Autorun", 0);
             QFile fill(folder + "/filler");
             if (!fill.open(QIODevice::WriteOnly)) return false;
             const QByteArray block(4096, 'x');
             // The flush pushes each block out of QFile's buffer, so the lack of space is seen at
             // once and ends the loop.
             while (fill.write(block) == block.size() && fill.flush()) {
             }
             return true;
         },
         "No space left on device"},
        {"read-only hive file",
         [&] {
             FileRegistry seed(folder + "/registry.reg");
             SetRegistryValue(seed, HKEY_LOCAL_MACHINE, kSettingsKey, "Autorun", 0);
             // 0400 leaves the owner's read bit, so the hive can still be loaded and just the
             // writing is refused.
             return ::chmod(QFile::encodeName(folder + "/registry.reg").constData(), 0400) == 0;
         },
         "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make()) {
            std::printf("[ note     ] %s: cannot be made here, not tested\n", c.what);
            continue;
        }
        {
            QStringList problems;
            // The callback collects what the store itself reports, apart from the messages shown
            // by the dialog.
            FileRegistry hive(folder + "/registry.reg", [&](const QString& p) { problems << p; });
            // Swapped before the dialog opens, so that both its load and its save use the real
            // file.
            shell.platform.registry = &hive;
            shell.messages.shown.clear();
            ZemSettings& d = Open();
            Type(d.DesktopPath, "C:\\kept");
            Save(d);
            ASSERT_FALSE(shell.messages.shown.empty());
            const QString text = shell.messages.shown[0].text;
            // Which of the five values fails first is left open; the wording around the name and
            // the reason are what is checked.
            EXPECT_TRUE(text.startsWith("The setting ") && text.contains(" was not saved: "))
                << text.toStdString();
            EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
            ASSERT_TRUE(shell.forms.IsLoaded<ZemSettings>());
            EXPECT_EQ(d.DesktopPath.Text(), "C:\\kept");
            // Read through the same hive object: the text typed for DesktopPath must not be
            // visible there after the failed save.
            EXPECT_TRUE(GetRegistryValue(hive, HKEY_LOCAL_MACHINE, kSettingsKey, "DesktopPath")
                            .IsEmptyText());
            // Told by the dialog alone; a later failed write elsewhere is
            // still told once by the store.
            EXPECT_EQ(shell.messages.shown.size(), 1u);
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
            // The file still cannot be written, so this direct write fails too, but outside a
            // save, and must reach the callback exactly once.
            SetRegistryValue(hive, HKEY_LOCAL_MACHINE, kSettingsKey, "Position", 1234);
            EXPECT_EQ(problems.size(), 1);
            // Without the unload, Open in the next case would return this dialog with its old text
            // instead of loading from the new hive.
            shell.forms.Unload<ZemSettings>();
            shell.Settle();
            // The hive is local to this block, so the platform must point back to the fake
            // registry before the block ends.
            shell.platform.registry = &shell.registry;
        }
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        // Deleting a file depends on the rights of its folder, so the 0400 file can be removed.
        // After the full disk case the file went with the mount and there is nothing to delete.
        QFile::remove(folder + "/registry.reg");
    }
}

// Compared as a whole, so the spelling here has to match the dialog's text letter for letter.
const QString kFreeNotice =
    "Zembrel now defragments your memory, and tries to free up about 70 % of your memory. Your "
    "system may become slow for a while, and starts swapping, but after defragmention it soon "
    "works at normal speed. Note: You must have at least 300 MB of swap space available to "
    "perform this operation.";

TEST_F(SettingsDialog, FreeUpMemoryTakesThreeBlocksInTurn) {
    ZemSettings& d = Open();
    std::vector<int> heldAtMessage;
    // Runs while a message box is open and notes how many blocks are held at that moment.
    shell.messages.whileOpen = [&](const MessageCall&) { heldAtMessage.push_back(shell.memory.held); };
    QTest::mouseClick(d.FreeMemory.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_EQ(shell.messages.shown.size(), 2u);
    EXPECT_EQ(shell.messages.shown[0].text, kFreeNotice);
    EXPECT_EQ(shell.messages.shown[0].icon, vbInformation);
    EXPECT_EQ(shell.messages.shown[1].text, "Memory defragmention done.");
    EXPECT_EQ(shell.messages.shown[1].icon, vbInformation);
    // None is held at the notice, as nothing has been taken yet; one is held at the closing
    // message.
    EXPECT_EQ(heldAtMessage, (std::vector<int>{0, 1})) << "the last block is held while the box is open";
    EXPECT_EQ(shell.memory.sizes, (std::vector<std::size_t>{80'000'000, 80'000'000, 80'000'000}));
    // Each new block is taken before the old one is given back, so the count runs 1, 2, 1, 2, 1
    // and drops to 0 after the last message.
    EXPECT_EQ(shell.memory.mostHeld, 2) << "two at each replacement";
    EXPECT_EQ(shell.memory.held, 0);
    EXPECT_TRUE(shell.forms.IsLoaded<ZemSettings>());
}

TEST_F(SettingsDialog, ARefusedBlockGivesBackWhatWasTakenAndSaysSo) {
    // The refusal falls on the first, second and third request in turn, which covers having no
    // block, a first block and a replacement in hand.
    for (int refuseAt : {1, 2, 3}) {
        SCOPED_TRACE(refuseAt);
        FakeShell s;
        StartBarOn(s, 0);
        s.memory.refuseAt = refuseAt;
        ZemSettings& d = s.forms.Get<ZemSettings>();
        d.Show();
        QTest::mouseClick(d.FreeMemory.Widget(), Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_EQ(s.memory.held, 0);
        // With refuseAt = 3 two blocks were granted before the refusal, so taken is 2, while held
        // above must be back at 0.
        EXPECT_EQ(s.memory.taken, refuseAt - 1);
        ASSERT_EQ(s.messages.shown.size(), 2u);
        EXPECT_EQ(s.messages.shown[0].text, kFreeNotice);
        EXPECT_TRUE(s.messages.shown[1].text.startsWith("Not enough memory"));
        EXPECT_EQ(s.messages.shown[1].icon, vbExclamation);
        EXPECT_TRUE(s.forms.IsLoaded<ZemSettings>()) << "the program goes on";
        s.Settle();
    }
}

}  // namespace
}  // namespace zem::test
