// The file-system list controls over the fake file system: which assignment raises which notification, each drive's own
// current folder, the user's clicks, double clicks and keys, and folders or
// drives that cannot be read.
#include "fakes/FakePlatform.h"
#include "fakes/Input.h"
#include "runtime/FileLists.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// A form with the three lists, recording their notifications; chained, the
// drive moves the folder list and the folder list the file list, as the
// submenu and the desktop window wire them.
class ListsForm : public Form {
public:
    // Each handler logs before it passes the change on, so a chain reads from the outside in:
    // Drive.Change, Dir.Change, File.PathChange.
    explicit ListsForm(FormRegistry& forms) : Form(forms, "ListsForm") {
        SetBorderStyle(BorderStyle::None);
        SetClientSize(6000, 6000);
        Dir.Move(0, 0, 2775, 4140);
        File.Move(3000, 0, 2775, 2175);
        Drive.Move(3000, 3000, 1500, 315);
        Drive.on.Change = [this] {
            log << "Drive.Change";
            // The drive's text, such as "d: [data]", names no folder; the folder list takes it as
            // that drive's current folder.
            if (chained) Dir.SetPath(Drive.Drive());
        };
        Dir.on.Change = [this] {
            log << "Dir.Change";
            if (chained) File.SetPath(Dir.Path());
        };
        // Click and double click are only logged and never open a folder here, so a change of path
        // after them is the control's own doing.
        Dir.on.Click = [this] { log << "Dir.Click"; };
        Dir.on.DblClick = [this] { log << "Dir.DblClick"; };
        File.on.PathChange = [this] { log << "File.PathChange"; };
        File.on.Click = [this] { log << "File.Click"; };
    }
    DirListBox Dir{*this, "Dir"};
    FileListBox File{*this, "File"};
    DriveListBox Drive{*this, "Drive"};
    QStringList log;
    bool chained = true;
};

class FileLists : public ::testing::Test {
protected:
    // Only the file system is laid out here. The form is made later by Form(), so a test can still
    // change folders before the lists first read them.
    void SetUp() override {
        fs().AddDrive('D', "data");
        fs().AddFolder("C:\\WINDOWS\\Start Menu\\Programs\\Accessories");
        fs().AddFolder("C:\\WINDOWS\\Start Menu\\Programs\\Internet");
        fs().AddFolder("C:\\WINDOWS\\SYSTEM");
        fs().AddFolder("C:\\PROGRAM FILES");
        fs().AddFiles("C:\\WINDOWS\\Start Menu\\Programs\\Accessories",
                      {"Text Editor.desktop", "calculator.desktop", "Terminal.desktop"});
        fs().AddFiles("C:\\", {"AUTOEXEC.BAT", "config.sys", "readme"});
        fs().AddFolder("D:\\DATA\\Photos");
        fs().AddFiles("D:\\DATA", {"a.txt", "b.doc"});
    }
    void TearDown() override { shell.Settle(); }
    FakeFileSystem& fs() { return shell.files; }
    // Made on the first call and shown at once, so its widgets have a layout and can be clicked.
    ListsForm& Form() {
        ListsForm& f = shell.forms.Get<ListsForm>();
        f.Show();
        return f;
    }
    // Reads the texts from the widget, not from the control's own List, so it shows what the user
    // sees.
    static QStringList Rows(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // The rectangle is in viewport coordinates, so the clicks have to be sent to the viewport and
    // not to the list widget.
    static QPoint RowCentre(QListWidget* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }
    FakeShell shell;
};

TEST_F(FileLists, StartOnTheCurrentFolderOfTheCurrentDrive) {
    // This has to come before Form(), because the lists take their starting folder from it.
    fs().SetCurrentFolder("C:\\WINDOWS");
    ListsForm& f = Form();
    EXPECT_EQ(f.Drive.Drive(), "c: [drive_c]");
    EXPECT_EQ(f.Drive.ListCount(), 2);
    EXPECT_EQ(f.Drive.List(1), "d: [data]");
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS");
    // Index -1 is the open folder, -2 its parent and so on up to the root, while the subfolders
    // count from 0. Past the root, here at -3, the text is empty and nothing is thrown.
    EXPECT_EQ(f.Dir.ListIndex(), -1);
    EXPECT_EQ(f.Dir.List(-1), "C:\\WINDOWS");
    EXPECT_EQ(f.Dir.List(-2), "C:\\");
    EXPECT_EQ(f.Dir.List(-3), "");
    EXPECT_EQ(f.Dir.ListCount(), 2);
    EXPECT_EQ(f.Dir.List(0), "C:\\WINDOWS\\Start Menu");
    EXPECT_EQ(f.Dir.List(1), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(f.File.Path(), "C:\\WINDOWS");
    EXPECT_EQ(f.File.Pattern(), "*.*");
    EXPECT_EQ(f.File.ListIndex(), -1);
    EXPECT_EQ(f.File.FileName(), "");
    // Filling the lists for the first time is no change and raises no notification, even though
    // the form is chained.
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(", ").toStdString();
}

// Which assignment raises which notification: only a change of value does.
TEST_F(FileLists, NotificationsOfAssignments) {
    // The log holds the whole chain in order, so an extra, missing or reordered notification fails
    // the row. Rows with an empty log set a value that is already there, set the pattern, or are
    // refused with an error.
    struct Case {
        const char* what;
        std::function<void(ListsForm&)> act;
        QStringList log;
    } cases[] = {
        {"drive C:\\ while on C", [](ListsForm& f) { f.Drive.SetDrive("C:\\"); }, {}},
        {"drive text of C while on C", [](ListsForm& f) { f.Drive.SetDrive("c: [drive_c]"); }, {}},
        {"drive D:\\", [](ListsForm& f) { f.Drive.SetDrive("D:\\"); },
         {"Drive.Change", "Dir.Change", "File.PathChange"}},
        {"drive d in lower case", [](ListsForm& f) { f.Drive.SetDrive("d"); },
         {"Drive.Change", "Dir.Change", "File.PathChange"}},
        {"folder: the open one", [](ListsForm& f) { f.Dir.SetPath("C:\\"); }, {}},
        {"folder: the open one as a drive text", [](ListsForm& f) { f.Dir.SetPath("c:"); }, {}},
        {"folder: another", [](ListsForm& f) { f.Dir.SetPath("C:\\WINDOWS"); },
         {"Dir.Change", "File.PathChange"}},
        {"folder: another in other case and slashes",
         [](ListsForm& f) { f.Dir.SetPath("c:/windows\\system\\"); },
         {"Dir.Change", "File.PathChange"}},
        {"folder: another drive's current folder", [](ListsForm& f) { f.Dir.SetPath("d: [data]"); },
         {"Dir.Change", "File.PathChange"}},
        {"highlight: a subfolder", [](ListsForm& f) { f.Dir.SetListIndex(0); }, {"Dir.Click"}},
        {"highlight: the open folder", [](ListsForm& f) { f.Dir.SetListIndex(-1); }, {}},
        {"file list: its own folder", [](ListsForm& f) { f.File.SetPath("C:\\"); }, {}},
        {"file list: another folder", [](ListsForm& f) { f.File.SetPath("D:\\DATA"); },
         {"File.PathChange"}},
        {"file list: pattern", [](ListsForm& f) { f.File.SetPattern("*.BAT"); }, {}},
        {"file list: select a file", [](ListsForm& f) { f.File.SetListIndex(1); }, {"File.Click"}},
        {"file list: select none", [](ListsForm& f) { f.File.SetListIndex(-1); }, {}},
        {"a folder that does not exist",
         [](ListsForm& f) { EXPECT_THROW(f.Dir.SetPath("C:\\NOWHERE"), Error); }, {}},
        {"a drive that does not exist",
         [](ListsForm& f) { EXPECT_THROW(f.Drive.SetDrive("Q:\\"), Error); }, {}},
        {"an empty folder text", [](ListsForm& f) { EXPECT_THROW(f.File.SetPath(""), Error); }, {}},
    };
    for (const Case& c : cases) {
        // Each row gets its own shell, since the folder, selection or drive set by one would
        // change what the next one counts as a change.
        FakeShell s;
        s.files.AddDrive('D', "data");
        s.files.AddFolder("C:\\WINDOWS\\SYSTEM");
        s.files.AddFiles("C:\\", {"AUTOEXEC.BAT", "config.sys"});
        s.files.AddFiles("D:\\DATA", {"a.txt"});
        // This sets the current folder of drive D only. The lists still start on C:\, which the
        // rows about C rely on.
        s.files.SetCurrentFolder("D:\\DATA");
        ListsForm& f = s.forms.Get<ListsForm>();
        // The form has not been shown: notifications must not depend on visible widgets.
        c.act(f);
        EXPECT_EQ(f.log, c.log) << c.what << ": " << f.log.join(", ").toStdString();
        s.Settle();
    }
}

TEST_F(FileLists, SettingTheFileListsFolderOrPatternReadsItAgain) {
    ListsForm& f = Form();
    EXPECT_EQ(f.File.ListCount(), 3);
    fs().AddFiles("C:\\", {"new.txt"});
    // Taken just before the assignment, so that only readings made from here on are counted.
    const int before = fs().fileListings;
    f.File.SetPath("C:\\");
    // The path is the same, yet it is read again, since the file added meanwhile would stay unseen
    // otherwise.
    EXPECT_EQ(fs().fileListings, before + 1);
    EXPECT_EQ(f.File.ListCount(), 4) << "the same folder is read again, without a notification";
    // Patterns are separated by semicolons and ignore case, so *.TXT finds new.txt.
    f.File.SetPattern("*.BAT;*.TXT");
    EXPECT_EQ(Rows(f.File.ListWidget()), (QStringList{"AUTOEXEC.BAT", "new.txt"}));
    f.File.SetPattern("*.*");
    EXPECT_EQ(Rows(f.File.ListWidget()), (QStringList{"AUTOEXEC.BAT", "config.sys", "new.txt", "readme"}))
        << "sorted without regard to case; a name without a dot matches *.*";
    EXPECT_TRUE(f.log.isEmpty());
}

// One reading of a folder serves the lists until the event loop turns, as
// long as the folder's stamp stays; a change, an unreadable folder or the
// next turn reads it again.
TEST_F(FileLists, AFolderIsReadOncePerTurnUnlessItChanges) {
    // One reading may be shared by both lists, which makes this test count folder listings instead
    // of looking at rows alone.
    const QString accessories = "C:\\WINDOWS\\Start Menu\\Programs\\Accessories";
    ListsForm& f = Form();
    // The turn in which the form was made is ended and the record cleared, so that readings made
    // while loading do not count.
    shell.Settle();
    fs().listed.clear();
    // As a load does: the folder list (and after it the file list), the
    // file list again, then its pattern, then a refresh of the folder list.
    f.Dir.SetPath(accessories);
    // The chain has already brought the file list here; setting the folder again, the pattern and
    // the refresh all use the reading the folder list made.
    f.File.SetPath(accessories);
    f.File.SetPattern("*.*");
    f.Dir.Refresh();
    EXPECT_EQ(fs().listed, QStringList{accessories});
    EXPECT_EQ(f.File.ListCount(), 3);
    EXPECT_EQ(f.log, (QStringList{"Dir.Change", "File.PathChange"}));
    // The kept reading holds all the names, and the pattern is applied to it afterwards. None of
    // the three .desktop files matches, so the list is empty without another reading.
    f.File.SetPattern("*.TXT");
    EXPECT_EQ(Rows(f.File.ListWidget()), QStringList{}) << "another pattern filters the reading";
    EXPECT_EQ(fs().listed.size(), 1);

    // Changed on disk within the turn: read again and seen.
    fs().AddFiles(accessories, {"notes.txt"});
    // The pattern is the one already set, but the folder's stamp has moved on, so the kept reading
    // is dropped and notes.txt appears.
    f.File.SetPattern("*.TXT");
    EXPECT_EQ(Rows(f.File.ListWidget()), QStringList{"notes.txt"});
    EXPECT_EQ(fs().listed.size(), 2);

    // Unreadable now: the reading kept is not used, the assignment fails
    // and the list stays.
    fs().unreadable << accessories;
    // The stamp has not changed, so comparing stamps alone would serve the old reading and hide
    // the failure.
    EXPECT_THROW(f.File.SetPattern("*.*"), Error);
    EXPECT_EQ(Rows(f.File.ListWidget()), QStringList{"notes.txt"});
    // The new pattern is taken only once the folder has been read, so after a failure the pattern
    // and the rows still belong together.
    EXPECT_EQ(f.File.Pattern(), "*.TXT");
    fs().unreadable.clear();

    // The next turn of the event loop reads it again, changed or not.
    f.File.SetPattern("*.*");
    // Counted after the pattern has been set back, so the checks below do not depend on whether
    // that needed a reading.
    const qsizetype before = fs().listed.size();
    shell.Settle();
    f.File.SetPath(accessories);
    // Nothing changed on disk; the end of the turn alone makes the kept reading stale.
    EXPECT_EQ(fs().listed.size(), before + 1);
    f.Dir.Refresh();
    EXPECT_EQ(fs().listed.size(), before + 1) << "the refresh in the same turn uses that reading";
    shell.Settle();
    f.Dir.Refresh();
    EXPECT_EQ(fs().listed.size(), before + 2);
}

// While hidden, the list answers from its own state and leaves the widget for later; showing the
// form must then bring in the last folder and selection only.
TEST_F(FileLists, AHiddenFolderListFillsItsWidgetWhenShown) {
    ListsForm& f = Form();
    f.Hide();
    f.Dir.SetPath("C:\\WINDOWS");
    // This highlight belongs to C:\WINDOWS and must be gone once another folder is opened.
    f.Dir.SetListIndex(1);
    f.Dir.SetPath("C:\\WINDOWS\\Start Menu\\Programs");
    f.Dir.SetListIndex(0);
    // The count and the names are right before the widget has been filled.
    EXPECT_EQ(f.Dir.ListCount(), 2);
    EXPECT_EQ(f.Dir.List(0), "C:\\WINDOWS\\Start Menu\\Programs\\Accessories");
    f.Show();
    QListWidget* dir = static_cast<QListWidget*>(f.Dir.Widget());
    EXPECT_EQ(Rows(dir), (QStringList{"c:\\", "WINDOWS", "Start Menu", "Programs", "Accessories",
                                      "Internet"}));
    // The open chain takes rows 0 to 3, so subfolder 0 is on row 4.
    EXPECT_EQ(dir->currentRow(), 4) << "the selection made while hidden is shown";
}

TEST_F(FileLists, EachDriveKeepsItsOwnCurrentFolder) {
    ListsForm& f = Form();
    f.Dir.SetPath("C:\\WINDOWS\\Start Menu");
    f.Drive.SetDrive("D:\\");
    EXPECT_EQ(f.Dir.Path(), "D:\\") << "drive D's current folder: its root at first";
    f.Dir.SetPath("D:\\DATA\\Photos");
    // The drive box passes on "c: [drive_c]" and not the "C:\" it was given. The drive text leads
    // to the folder last open on C, where the path with its backslash would lead to the root.
    f.Drive.SetDrive("C:\\");
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS\\Start Menu");
    EXPECT_EQ(f.File.Path(), "C:\\WINDOWS\\Start Menu");
    f.Drive.SetDrive("d: [data]");
    EXPECT_EQ(f.Dir.Path(), "D:\\DATA\\Photos");
    // The folder list records its folder with the file system, drive by drive; that is how the way
    // back to each drive is found.
    EXPECT_EQ(fs().CurrentFolder('C'), "C:\\WINDOWS\\Start Menu");
    EXPECT_EQ(fs().CurrentDrive(), QChar('C')) << "the lists never change the current drive";
}

TEST_F(FileLists, TheFolderListShowsTheChainOpenAndTheSubfoldersClosedAndIndented) {
    ListsForm& f = Form();
    f.Dir.SetPath("c:\\windows\\start menu\\programs");
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS\\Start Menu\\Programs") << "spelled as on disk";
    QListWidget* list = f.Dir.ListWidget();
    EXPECT_EQ(Rows(list),
              (QStringList{"c:\\", "WINDOWS", "Start Menu", "Programs", "Accessories", "Internet"}));
    for (int row = 0; row < list->count(); ++row) {
        // This role holds the depth used for indenting. The chain has depths 0 to 3 and the
        // subfolders share depth 4, so row 5 has 4 as well.
        EXPECT_EQ(list->item(row)->data(Qt::UserRole + 1).toInt(), std::min(row, 4)) << row;
        EXPECT_FALSE(list->item(row)->icon().isNull()) << row;
    }
    // Row 3 is Programs, the last of the chain, which has index -1 in the control.
    EXPECT_EQ(list->currentRow(), 3) << "the open folder is highlighted";
    // Differing cache keys show that the two rows do not share one picture.
    EXPECT_NE(list->item(3)->icon().cacheKey(), list->item(4)->icon().cacheKey())
        << "open and closed folders have their own pictures";
    EXPECT_EQ(f.Drive.Combo()->currentText(), "c: [drive_c]");
    EXPECT_FALSE(f.Drive.Combo()->itemIcon(0).isNull());
}

TEST_F(FileLists, ClicksHighlightDoubleClicksAndEnterOpen) {
    ListsForm& f = Form();
    QListWidget* dir = f.Dir.ListWidget();
    f.Dir.SetPath("C:\\WINDOWS");
    f.log.clear();
    // rows: c:\, WINDOWS, Start Menu, SYSTEM
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, RowCentre(dir, 3));
    // The chain takes two rows, so the index is the row less 2: row 3 is subfolder 1.
    EXPECT_EQ(f.Dir.ListIndex(), 1);
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS") << "a click only highlights";
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, RowCentre(dir, 3));
    // Unlike an assignment, each click raises Click, also on the row already highlighted.
    EXPECT_EQ(f.log, (QStringList{"Dir.Click", "Dir.Click"}));
    f.log.clear();
    // A double click is a click first, and the folder opens only after DblClick has been raised,
    // so its handler still sees the old path.
    DoubleClick(dir->viewport(), RowCentre(dir, 2));
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS\\Start Menu");
    EXPECT_EQ(f.log, (QStringList{"Dir.Click", "Dir.DblClick", "Dir.Change", "File.PathChange"}));
    // Opening moves the highlight to the opened folder, so no subfolder of the new list appears
    // chosen.
    EXPECT_EQ(f.Dir.ListIndex(), -1);
    // Up to the root by keys: Home highlights it, Enter opens it.
    f.log.clear();
    QTest::keyClick(dir, Qt::Key_Home);
    EXPECT_EQ(f.Dir.ListIndex(), -3);
    QTest::keyClick(dir, Qt::Key_Return);
    EXPECT_EQ(f.Dir.Path(), "C:\\");
    // The one Click comes from Home. Enter opens the folder without raising Click or DblClick.
    EXPECT_EQ(f.log, (QStringList{"Dir.Click", "Dir.Change", "File.PathChange"}));
}

TEST_F(FileLists, FileClicksAndArrowKeysSelectAndRaiseClick) {
    ListsForm& f = Form();
    QListWidget* files = f.File.ListWidget();
    ASSERT_EQ(Rows(files), (QStringList{"AUTOEXEC.BAT", "config.sys", "readme"}));
    // With nothing selected, Down selects the first file, whatever row a
    // focus change made current.
    files->setFocus();
    // NoUpdate makes row 1 current without selecting it, as a change of focus can. Moving on from
    // the current row would reach row 2 and skip the first file.
    files->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    QTest::keyClick(files, Qt::Key_Down);
    EXPECT_EQ(f.File.FileName(), "AUTOEXEC.BAT");
    EXPECT_EQ(f.log, QStringList{"File.Click"});
    f.log.clear();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, RowCentre(files, 1));
    EXPECT_EQ(f.File.FileName(), "config.sys");
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, RowCentre(files, 1));
    EXPECT_EQ(f.log.count("File.Click"), 2) << "a click on the selected file clicks again";
    f.log.clear();
    // Down reaches the last file and clicks, the second Down stays there silently, and Up clicks
    // again: two clicks for three keys.
    QTest::keyClick(files, Qt::Key_Down);
    EXPECT_EQ(f.File.FileName(), "readme");
    QTest::keyClick(files, Qt::Key_Down);  // at the end: nothing moves
    QTest::keyClick(files, Qt::Key_Up);
    EXPECT_EQ(f.File.FileName(), "config.sys");
    EXPECT_EQ(f.log, (QStringList{"File.Click", "File.Click"}));
    // A click below the last file selects nothing and clicks nothing.
    f.log.clear();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      QPoint(10, files->viewport()->height() - 3));
    // The click was 3 pixels above the viewport's bottom edge, below the three rows; the file
    // selected before must stay selected.
    EXPECT_TRUE(f.log.isEmpty());
    EXPECT_EQ(f.File.FileName(), "config.sys");
    // Only the left button clicks.
    QTest::mouseClick(files->viewport(), Qt::RightButton, {}, RowCentre(files, 0));
    EXPECT_TRUE(f.log.isEmpty());
}

TEST_F(FileLists, ChoosingADriveInTheBoxMovesTheLists) {
    ListsForm& f = Form();
    QComboBox* box = f.Drive.Combo();
    // Setting the index only moves the box. The control listens to activated, which Qt emits for a
    // user's choice and not for a change made in code.
    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);  // what the drop-down list does on a choice
    EXPECT_EQ(f.Drive.Drive(), "d: [data]");
    EXPECT_EQ(f.Dir.Path(), "D:\\");
    EXPECT_EQ(f.File.Path(), "D:\\");
    EXPECT_EQ(f.log, (QStringList{"Drive.Change", "Dir.Change", "File.PathChange"}));
    f.log.clear();
    // The plain combo box reports a repeated choice; here it would make the lists reload for
    // nothing.
    Q_EMIT box->activated(1);
    EXPECT_TRUE(f.log.isEmpty()) << "the drive already selected raises nothing";
}

TEST_F(FileLists, AFolderThatCannotBeReadLeavesTheListsAsTheyWere) {
    ListsForm& f = Form();
    f.Dir.SetPath("C:\\WINDOWS");
    f.Dir.SetListIndex(0);
    f.log.clear();
    // Kept to compare with after each failure: a refused folder must not leave the rows half
    // replaced.
    const QStringList rows = Rows(f.Dir.ListWidget());
    fs().unreadable << "C:\\WINDOWS\\Start Menu";
    // The spelling differs in case from the folder marked unreadable and must still be refused.
    EXPECT_THROW(f.Dir.SetPath("C:\\WINDOWS\\START MENU"), Error);
    EXPECT_THROW(f.File.SetPath("C:\\WINDOWS\\Start Menu"), Error);
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS");
    EXPECT_EQ(f.Dir.ListIndex(), 0);
    EXPECT_EQ(Rows(f.Dir.ListWidget()), rows);
    EXPECT_EQ(f.File.Path(), "C:\\WINDOWS");
    EXPECT_TRUE(f.log.isEmpty());

    // The user's double click on it: the runtime reports the failure, the
    // list stays.
    QListWidget* dir = f.Dir.ListWidget();
    // Row 2 is Start Menu. No caller could catch an error thrown from a mouse event, so it ends up
    // as a message box, recorded by the fake.
    DoubleClick(dir->viewport(), RowCentre(dir, 2));
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS");
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "Path/File access error");
    // The click part of the double click did take effect, so the row stays highlighted; only
    // opening the folder failed.
    EXPECT_EQ(dir->currentRow(), 2);
    EXPECT_EQ(f.Dir.ListIndex(), 0);

    // Removed while shown: a refresh keeps what was shown, and the entries
    // still work once it is back.
    fs().unreadable.clear();
    fs().Remove("C:\\WINDOWS");
    // Here a refresh does not throw, unlike SetPath: with the folder gone, the list keeps its rows
    // and its path.
    f.Dir.Refresh();
    f.File.Refresh();
    EXPECT_EQ(Rows(f.Dir.ListWidget()), rows);
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS");
    // The root can still be opened from a folder that no longer exists, and WINDOWS is missing
    // from the new rows.
    f.Dir.SetPath("C:\\");
    EXPECT_EQ(Rows(f.Dir.ListWidget()), (QStringList{"c:\\", "PROGRAM FILES"}));
    EXPECT_EQ(f.File.Path(), "C:\\");
    fs().AddFolder("C:\\NEW");
    f.Dir.Refresh();
    EXPECT_EQ(Rows(f.Dir.ListWidget()), (QStringList{"c:\\", "NEW", "PROGRAM FILES"}))
        << "a refresh reads the folders again";
}

TEST_F(FileLists, ADriveThatCannotBeReadIsNotSelected) {
    ListsForm& f = Form();
    f.Dir.SetPath("C:\\WINDOWS");
    f.log.clear();
    fs().unreadable << "D:\\";
    // The drive is tried before it is taken. The empty log below shows that no Drive.Change went
    // out which the other lists would have followed.
    EXPECT_THROW(f.Drive.SetDrive("D:\\"), Error);
    EXPECT_EQ(f.Drive.Drive(), "c: [drive_c]");
    EXPECT_EQ(f.Drive.Combo()->currentIndex(), 0);
    EXPECT_EQ(f.Dir.Path(), "C:\\WINDOWS");
    EXPECT_TRUE(f.log.isEmpty());

    // The user's choice of it: told, and the box goes back to drive C.
    QComboBox* box = f.Drive.Combo();
    // The box already shows drive D when the control hears of the choice, so after the failure it
    // must be set back itself, not just the control's own value.
    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(f.Drive.Drive(), "c: [drive_c]");
    ASSERT_EQ(shell.messages.shown.size(), 1u);
    EXPECT_EQ(shell.messages.shown[0].text, "Device unavailable");

    // A drive that went away: the list drops it when it is read again.
    fs().unreadable.clear();
    fs().RemoveDrive('D');
    // The failed assignment also reads the drives again, so D is gone from the list afterwards
    // although the selection stays on C.
    EXPECT_THROW(f.Drive.SetDrive("D:\\"), Error);
    EXPECT_EQ(f.Drive.ListCount(), 1);
    EXPECT_EQ(f.Drive.Drive(), "c: [drive_c]");
    // One the user adds shows up.
    fs().AddDrive('E', "");
    // Drive E was added after the list had been filled, so it can only be found if the drives are
    // read again first. It has no label, hence a text without brackets.
    f.Drive.SetDrive("e:\\");
    EXPECT_EQ(f.Drive.Drive(), "e:");
    EXPECT_EQ(f.Dir.Path(), "E:\\");
}

TEST_F(FileLists, EveryFileIsListedBeyondSixteenBits) {
    QStringList many;
    // The numbers are padded to five digits, so sorting by name keeps them in numeric order and
    // row 69999 is f69999.txt.
    for (int i = 0; i < 70000; ++i) many << QString("f%1.txt").arg(i, 5, 10, QChar('0'));
    fs().AddFiles("C:\\BIG", many);
    ListsForm& f = Form();
    f.File.SetPath("C:\\BIG");
    // 70000 is past 65535, the largest unsigned 16-bit number; a count kept in 16 bits would wrap
    // to 4464.
    ASSERT_EQ(f.File.ListCount(), 70000);
    EXPECT_EQ(f.File.ListWidget()->count(), 70000);
    EXPECT_EQ(f.File.List(69999), "f69999.txt");
    // The selection has to get through with an index that large too, in the control and in the
    // widget.
    f.File.SetListIndex(69999);
    EXPECT_EQ(f.File.FileName(), "f69999.txt");
    EXPECT_EQ(f.File.ListWidget()->currentRow(), 69999);
}

TEST_F(FileLists, TheFormsColoursReachTheLists) {
    ListsForm& f = Form();
    // The lowest byte of these colours is red: 0x00FFC0C0 has red C0, green C0 and blue FF, which
    // is QColor(0xC0, 0xC0, 0xFF).
    f.Dir.SetBackColor(0x00FFC0C0);
    f.File.SetBackColor(0x00FFC0C0);
    f.Drive.SetBackColor(0x00FFC0C0);
    // Base is the palette role behind the entries of Qt's lists and boxes, so this checks the
    // colour where the rows are drawn.
    for (Control* c : std::initializer_list<Control*>{&f.Dir, &f.File, &f.Drive})
        EXPECT_EQ(c->Widget()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xFF)) << c->Name().toStdString();
}

}  // namespace
}  // namespace zem::test
