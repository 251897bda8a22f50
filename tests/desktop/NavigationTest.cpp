// The drive, folder and filter boxes: the three chains, the highlighted
// folder rule, typed patterns, the clipboard, and folders or drives that
// cannot be opened.
#include "desktop/DesktopTestKit.h"

#include "startmenu/MainMenu.h"

namespace zem::test {
namespace {

// Works the drive, folder and filter boxes and checks which files the view ends up with and how
// many builds it took to get there. Choosing a pattern rebuilds the view and then opens the
// highlighted folder if it is not the open one, which costs a second build; opening a folder or
// changing the drive costs one. Each test notes the build count before it acts and compares the
// difference, because opening the window has already built once. The folders, drive D and the
// registry path are set up before the window opens.
class Navigation : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The mixed case is deliberate test data: "*.EXE" must find both a.exe and B.EXE, and the
        // names must be shown as they are written.
        shell.files.AddFiles("C:\\DOCS", {"a.exe", "B.EXE", "notes.txt", "READ.TXT", "x.doc"});
        shell.files.AddFiles("C:\\DOCS\\SUB", {"inner.exe", "inner.txt", "more.doc"});
        shell.files.AddFiles("C:\\", {"ROOT.EXE"});
        shell.files.AddDrive('D', "data");
        shell.files.AddFiles("D:\\", {"d1.txt", "d2.exe"});
        SetDesktopPath("C:\\DOCS");
        Open();
        ASSERT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    }
    int Builds() const { return desk->BuildsBegun(); }
    QStringList Shown() const { return ItemTexts(desk->Desktopfile); }
};

TEST_F(Navigation, ChoosingAPatternWithTheOpenFolderHighlightedRebuildsOnce) {
    const struct {
        const char* pattern;
        QStringList shown;
    } cases[] = {
        {"*.EXE", {"a.exe", "B.EXE"}},
        {"*.TXT", {"notes.txt", "READ.TXT"}},
        {"*.BMP", {}},
        {"*.*", {"a.exe", "B.EXE", "notes.txt", "READ.TXT", "x.doc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Opened again in each round, since choosing a pattern hides the menu and the check below
        // would otherwise pass without proving anything.
        bar->OpenStartMenu();
        shell.clipboard.text = "copied";
        const int builds = Builds();
        ChoosePattern(c.pattern);
        EXPECT_EQ(desk->cboExtension.Text(), c.pattern);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(desk->filList.Pattern(), c.pattern);
        // The highlighted folder is already the open one, so no folder change follows the filter's
        // build.
        EXPECT_EQ(Builds() - builds, 1);
        EXPECT_EQ(shell.clipboard.text, "") << "the clipboard is emptied";
        EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
        EXPECT_EQ(shell.forms.ScreenMousePointer(), 0);
        EXPECT_EQ(desk->fStatB.SimpleText(), "");
    }
}

TEST_F(Navigation, AHighlightedSubfolderOpensWhenAPatternIsChosen) {
    // Moves the highlight away from the open folder, which is what makes the choice of a pattern
    // go on to open a folder.
    ClickDirEntry("SUB");
    ASSERT_EQ(desk->DesktopDir.Path(), "C:\\DOCS") << "a click only highlights";
    const int builds = Builds();
    ChoosePattern("*.EXE");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS\\SUB");
    EXPECT_EQ(desk->filList.Path(), "C:\\DOCS\\SUB");
    EXPECT_EQ(Shown(), QStringList{"inner.exe"});
    EXPECT_EQ(Builds() - builds, 2) << "the filter's own build, then the folder's";
    EXPECT_EQ(shell.forms.ScreenMousePointer(), 0);
    // A folder above, highlighted, opens the same way.
    ClickDirEntry("c:\\");
    // Even with "*.*" the view lists files alone: the root also holds the folder DOCS, but just
    // ROOT.EXE appears.
    ChoosePattern("*.*");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\");
    EXPECT_EQ(Shown(), QStringList{"ROOT.EXE"});
}

TEST_F(Navigation, OpeningAFolderRebuildsWithThePatternInTheBox) {
    ChoosePattern("*.TXT");
    const int builds = Builds();
    DoubleClickDirEntry("SUB");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS\\SUB");
    EXPECT_EQ(Shown(), QStringList{"inner.txt"});
    // One build, not two as when a pattern opens the highlighted folder: here the filter box is
    // not touched, only read.
    EXPECT_EQ(Builds() - builds, 1);
}

TEST_F(Navigation, ATypedPatternTakesEffectAtTheNextRebuild) {
    QLineEdit* edit = static_cast<QComboBox*>(desk->cboExtension.Widget())->lineEdit();
    // Selecting the old text lets the typed keys replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "*.DOC");
    EXPECT_EQ(desk->cboExtension.Text(), "*.DOC");
    EXPECT_EQ(Shown(), (QStringList{"a.exe", "B.EXE", "notes.txt", "READ.TXT", "x.doc"}))
        << "typing alone rebuilds nothing";
    // The text in the box is read when the folder's build runs, so the pattern typed earlier
    // applies now, though it was never chosen from the list.
    DoubleClickDirEntry("SUB");
    EXPECT_EQ(Shown(), QStringList{"more.doc"});
}

// Enter in the filter box's text, or leaving the text, is typing: even a
// text that names an entry of the list chooses nothing, so nothing is
// rebuilt and the clipboard is left alone.
TEST_F(Navigation, EnterOrLeavingTheTypedPatternChoosesNothing) {
    QLineEdit* edit = static_cast<QComboBox*>(desk->cboExtension.Widget())->lineEdit();
    const struct {
        const char* how;
        std::function<void()> finish;
    } cases[] = {
        {"Enter", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"leaving the text",
         [&] {
             // Sent straight to the edit field, so the test does not depend on which widget really
             // has the focus.
             QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
             QApplication::sendEvent(edit, &out);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Starts each round from the full list. It must come before the next two lines, because
        // choosing a pattern empties the clipboard and adds a build.
        ChoosePattern("*.*");
        shell.clipboard.text = "copied";
        const int builds = Builds();
        edit->selectAll();
        QTest::keyClicks(edit, "*.TXT");
        c.finish();
        EXPECT_EQ(desk->cboExtension.Text(), "*.TXT");
        // "*.TXT" is in the list, and an editable QComboBox would normally pick the matching entry
        // on Enter. The index of -1 shows that the text stays mere typing.
        EXPECT_EQ(desk->cboExtension.ListIndex(), -1);
        EXPECT_EQ(Builds(), builds);
        EXPECT_EQ(Shown(), (QStringList{"a.exe", "B.EXE", "notes.txt", "READ.TXT", "x.doc"}));
        EXPECT_EQ(shell.clipboard.text, "copied");
    }
}

TEST_F(Navigation, ChoosingADrive) {
    ChoosePattern("*.EXE");
    // Taken after the pattern is chosen, which itself builds once and empties the clipboard.
    const int builds = Builds(), clips = shell.clipboard.empties;
    // The drive already selected: nothing happens.
    desk->DesktopDrive.SetDrive("C:\\");
    EXPECT_EQ(Builds(), builds);
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    // Another drive: its current folder, with the pattern in the box.
    bar->OpenStartMenu();
    // Lights the Regedit label, so that the check for a plain label after the drive change has
    // something to prove.
    QTest::mouseClick(desk->RegPic.Widget(), Qt::LeftButton);
    // Emits the signal a user's choice gives; entry 1 is drive D, and entry 0 further down is C.
    Q_EMIT desk->DesktopDrive.Combo()->activated(1);
    EXPECT_EQ(desk->DesktopDrive.Drive(), "d: [data]");
    EXPECT_EQ(desk->DesktopDir.Path(), "D:\\");
    EXPECT_EQ(Shown(), QStringList{"d2.exe"});
    EXPECT_EQ(Builds() - builds, 1);
    // Unlike choosing a pattern, changing the drive leaves the clipboard alone.
    EXPECT_EQ(shell.clipboard.empties, clips);
    EXPECT_FALSE(shell.forms.Get<MainMenu>().Visible());
    EXPECT_EQ(desk->LabelColor(desk->RegText), kLabelPlain);
    // Back to C: its current folder is where the user left it.
    Q_EMIT desk->DesktopDrive.Combo()->activated(0);
    // Each drive keeps its own current folder, so the return leads to C:\DOCS and not to the root.
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    EXPECT_EQ(Shown(), (QStringList{"a.exe", "B.EXE"}));
}

TEST_F(Navigation, AFolderOrDriveThatCannotBeOpenedKeepsTheViewOnWhatItShowed) {
    shell.files.AddFiles("C:\\DOCS\\LOCKED", {"secret.txt"});
    // The folder was added after the window opened, so the box has to read its entries again
    // before LOCKED can be clicked.
    desk->DesktopDir.Refresh();
    shell.files.unreadable << "C:\\DOCS\\LOCKED";
    const QStringList before = Shown();
    const int builds = Builds();
    DoubleClickDirEntry("LOCKED");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    // The folder box and the file list must agree after the failure; if one had moved on, the next
    // build would mix two folders.
    EXPECT_EQ(desk->filList.Path(), "C:\\DOCS");
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Builds(), builds);
    EXPECT_TRUE(shell.forms.IsLoaded<QuickDesktop>());
    // The runtime tells the user what failed.
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].icon, vbExclamation);

    // Highlighted, then a pattern chosen: the filter's own build shows the
    // open folder; the pointer does not stay an hourglass.
    ClickDirEntry("LOCKED");
    // Two steps with different outcomes: the filter's build succeeds on C:\DOCS, then opening the
    // highlighted LOCKED fails. The new pattern therefore shows although the folder stays.
    ChoosePattern("*.TXT");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    EXPECT_EQ(Shown(), (QStringList{"notes.txt", "READ.TXT"}));
    EXPECT_EQ(shell.forms.ScreenMousePointer(), 0);
    EXPECT_EQ(desk->MousePointer(), 0);

    // A drive that cannot be read.
    shell.files.AddDrive('E', "gone");
    shell.files.unreadable << "E:\\";
    desk->DesktopDrive.Refresh();
    // Entry 2 is the new drive E, present since the refresh. The failed choice must put the drive
    // box back to C as well as keep the folder and the files.
    Q_EMIT desk->DesktopDrive.Combo()->activated(2);
    EXPECT_EQ(desk->DesktopDrive.Drive(), "c: [drive_c]");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS");
    EXPECT_EQ(Shown(), (QStringList{"notes.txt", "READ.TXT"}));
    EXPECT_TRUE(shell.forms.IsLoaded<QuickDesktop>());
}

TEST_F(Navigation, AClipboardThatCannotBeOpenedIsPassedOver) {
    shell.clipboard.fail = true;
    ClickDirEntry("SUB");
    // The clipboard step fails here, but the rest of the chain must still run: the build, the
    // opening of SUB and the return of the normal pointer, with no message shown.
    ChoosePattern("*.TXT");
    EXPECT_EQ(desk->DesktopDir.Path(), "C:\\DOCS\\SUB");
    EXPECT_EQ(Shown(), QStringList{"inner.txt"});
    EXPECT_TRUE(shell.messages.shown.empty());
    EXPECT_EQ(shell.forms.ScreenMousePointer(), 0);
}

}  // namespace
}  // namespace zem::test
