// The programs and settings submenus on a real X server, driven by real
// pointer moves, clicks and keys: opening Programs from the start menu,
// double clicking a category folder, clicking a link that starts its
// application through its desktop entry (a recorder in a temporary XDG data
// folder), the same with the mini-mode box ticked, and Control Panel's
// message followed by the file manager (an App Paths recorder), and the
// arrow keys in the file list.
#include "helpers/RecordLog.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

namespace zem::x11 {
namespace {

using test::ReadRecords;

int Px(double twips) { return int(std::lround(twips / 15.0)); }

void Pointer(int x, int y) { Xdo({"mousemove", QString::number(x), QString::number(y)}); }

// Rows of the lists are 16 pixels high, inside a one-pixel frame.
constexpr int kRow = 16;
int RowY(int listTopPx, int row) { return listTopPx + 1 + row * kRow + kRow / 2; }

class ProgramsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
        // The applications the launcher files under Programs: only these,
        // so that the category folders are known.
        const QByteArray rec = QByteArray(ZEMBREL_RECORDER);
        WriteText(shell.DataHome() + "/applications/zem-recorder.desktop",
                  "[Desktop Entry]\nType=Application\nName=Recorder Probe\nCategories=Utility;\nExec=" +
                      rec + " " + QFile::encodeName(AppLog()) + " started\n");
        WriteText(shell.DataHome() + "/applications/zem-web.desktop",
                  "[Desktop Entry]\nType=Application\nName=Web Probe\nCategories=Network;\nExec=" +
                      rec + " " + QFile::encodeName(AppLog()) + " web\n");
        QDir().mkpath(SystemData());
        shell.WriteHive(
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
            "Paths\\EXPLORER.EXE]\n@=\"" + rec + " " + QFile::encodeName(ExplorerLog()) + "\"\n");
        Pointer(1000, 740);
        // No system menu (XDG_CONFIG_DIRS): the category table lays Programs out.
        ASSERT_TRUE(shell.Start({{"XDG_DATA_DIRS", SystemData()},
                                 {"XDG_CONFIG_DIRS", shell.Home() + "/sysconfig"}}));
        pid = shell.Pid();
        // The Programs folder is brought up to date just after the start.
        const QString programs = shell.DataHome() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
        ASSERT_TRUE(WaitFor([&] {
            return QFileInfo(programs + "/Accessories/Recorder Probe.desktop").isSymLink() &&
                   QFileInfo(programs + "/Internet/Web Probe.desktop").isSymLink();
        }));
    }
    QString AppLog() const { return shell.Home() + "/app.log"; }
    QString ExplorerLog() const { return shell.Home() + "/explorer.log"; }
    QString SystemData() const { return shell.Home() + "/sysdata"; }

    xcb_window_t WaitMapped(const char* form) {
        xcb_window_t w = 0;
        WaitFor([&] { return (w = x.MappedForm(pid, form)) != 0; }, 5000);
        return w;
    }
    bool WaitGone(const char* form) {
        return WaitFor([&] { return x.MappedForm(pid, form) == 0; }, 5000);
    }
    // The start menu below the bar, then the mouse resting on Programs.
    QRect OpenPrograms() {
        ClickAt(55, 12);
        if (!WaitMapped("MainMenu")) return QRect();
        Pointer(Px(20) + 24 + 80, Px(380) + Px(3000) + 20);
        const xcb_window_t w = WaitMapped("ShortcutMain");
        if (!w || !WaitDrawn(x, w)) return QRect();
        return x.RootGeometry(w);
    }
    // The first row of the file list, as the screen shows it.
    QImage FirstFile(xcb_window_t sub) {
        return Grab(x, sub, QRect(1, Px(4080) + 1, x.RootGeometry(sub).width() - 2, kRow));
    }
    // Double clicks a folder of the folder list, then waits for its first
    // file to show (the folder shown before holds none).
    bool OpenFolder(const QRect& sub, int row) {
        const xcb_window_t w = x.MappedForm(pid, "ShortcutMain");
        const QImage before = FirstFile(w);
        ClickAt(sub.x() + 40, sub.y() + RowY(0, row), 2);
        return !before.isNull() && WaitFor([&] { return FirstFile(w) != before; }, 3000);
    }
    // Double clicks the Accessories folder (rows: c:\, WINDOWS, Start Menu,
    // Programs, Accessories, Internet) and clicks the first file.
    void OpenTheLink(const QRect& sub) {
        EXPECT_TRUE(OpenFolder(sub, 4)) << "no file listed";
        ClickAt(sub.x() + 40, sub.y() + RowY(Px(4080), 0));
    }

    Xcb x;
    Shell shell;
    pid_t pid = 0;
};

TEST_F(ProgramsX11, ACategoryFolderThenALinkStartsItsApplicationAndClosesTheMenus) {
    const QRect sub = OpenPrograms();
    ASSERT_FALSE(sub.isNull());
    EXPECT_EQ(sub, QRect(Px(2550), Px(3370), 181, 417));
    EXPECT_TRUE(x.OverrideRedirect(x.MappedForm(pid, "ShortcutMain")));
    // A single click on the folder only highlights it: the file list stays
    // on Programs, which holds no files, so a click there starts nothing.
    ClickAt(sub.x() + 40, sub.y() + RowY(0, 4));
    QThread::msleep(500);
    ClickAt(sub.x() + 40, sub.y() + RowY(Px(4080), 0));
    QThread::msleep(500);
    EXPECT_TRUE(ReadRecords(AppLog()).empty());
    EXPECT_TRUE(x.MappedForm(pid, "ShortcutMain"));

    OpenTheLink(sub);
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 1; }, 8000))
        << "the application of the link did not start";
    const auto recs = ReadRecords(AppLog());
    EXPECT_EQ(recs[0].args, QStringList{"started"});
    EXPECT_TRUE(WaitGone("ShortcutMain"));
    EXPECT_TRUE(WaitGone("MainMenu"));
    EXPECT_TRUE(x.MappedForm(pid, "MainForm"));
    EXPECT_TRUE(shell.Running());

    // The next opening shows the folder the user browsed to: the link is
    // at the top of the file list again.
    QThread::msleep(600);
    const QRect again = OpenPrograms();
    ASSERT_FALSE(again.isNull());
    ClickAt(again.x() + 40, again.y() + RowY(Px(4080), 0));
    EXPECT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 2; }, 8000));
}

// A folder made on disk while the submenu is closed is listed at the next
// opening, and its link works.
TEST_F(ProgramsX11, AFolderMadeBetweenTwoOpeningsIsListedAtTheNext) {
    const QRect sub = OpenPrograms();
    ASSERT_FALSE(sub.isNull());
    Pointer(Px(20) + 24 + 80, Px(380) + Px(1200) + 20);  // Help: the submenu closes
    ASSERT_TRUE(WaitGone("ShortcutMain"));
    const QString folder = shell.DataHome() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs/Zz New";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(shell.DataHome() + "/applications/zem-recorder.desktop",
                            folder + "/Probe.desktop"));

    Pointer(Px(20) + 24 + 80, Px(380) + Px(3000) + 20);
    ASSERT_TRUE(WaitDrawn(x, WaitMapped("ShortcutMain")));
    // Rows: c:\, WINDOWS, Start Menu, Programs, Accessories, Internet, Zz New.
    ASSERT_TRUE(OpenFolder(sub, 6)) << "the new folder's link is not listed";
    ClickAt(sub.x() + 40, sub.y() + RowY(Px(4080), 0));
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 1; }, 8000))
        << "the new folder's link did not start";
    EXPECT_EQ(ReadRecords(AppLog())[0].args, QStringList{"started"});
}

// A Programs folder of many links, read ahead while the start menu is open
// and typed in parts: at the first opening a link to a folder is listed
// with the folders and opens like one, and a link to a file starts its
// application.
TEST_F(ProgramsX11, AmongManyLinksALinkToAFolderIsAFolderAtTheFirstOpening) {
    const QString programs = shell.DataHome() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
    const QString entry = shell.DataHome() + "/applications/zem-recorder.desktop";
    ASSERT_TRUE(QFile::link(programs + "/Accessories", programs + "/Aa Folder Link"));
    ASSERT_TRUE(QFile::link(shell.Home() + "/gone.desktop", programs + "/Ab Gone.desktop"));
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(QFile::link(entry, programs + QString("/Zz Probe %1.desktop").arg(i, 3, 10, QChar('0'))));

    // Files: Ab Gone.desktop, Zz Probe 000.desktop, ...
    const QRect sub = OpenPrograms();
    ASSERT_FALSE(sub.isNull());
    ClickAt(sub.x() + 40, sub.y() + RowY(Px(4080), 1));
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 1; }, 8000))
        << "the second file is not the link to the recorder";
    ASSERT_TRUE(WaitGone("ShortcutMain"));

    // Rows: c:\, WINDOWS, Start Menu, Programs, Aa Folder Link, Accessories.
    QThread::msleep(600);
    const QRect again = OpenPrograms();
    ASSERT_FALSE(again.isNull());
    ASSERT_TRUE(OpenFolder(again, 4)) << "the link to a folder did not open as one";
    ClickAt(again.x() + 40, again.y() + RowY(Px(4080), 0));
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 2; }, 8000))
        << "the folder link's file did not start";
    EXPECT_EQ(ReadRecords(AppLog())[1].args, QStringList{"started"});
}

TEST_F(ProgramsX11, WithTheMiniBoxTheShellCollapsesAndStartsTheLink) {
    const QRect sub = OpenPrograms();
    ASSERT_FALSE(sub.isNull());
    const xcb_window_t bar = x.MappedForm(pid, "MainForm");
    ASSERT_NE(bar, 0u);
    const int barTop = x.RootGeometry(bar).y();
    // The mini-mode box in the top right corner: ticked once it shows so.
    const xcb_window_t programs = x.MappedForm(pid, "ShortcutMain");
    const QRect box(Px(2520), 0, Px(2715) - Px(2520), Px(255));  // the part inside the form
    const QImage unticked = Grab(x, programs, box);
    ASSERT_FALSE(unticked.isNull());
    ClickAt(sub.x() + Px(2520) + 8, sub.y() + 8);
    ASSERT_TRUE(WaitFor([&] { return Grab(x, programs, box) != unticked; }, 3000)) << "not ticked";
    OpenTheLink(sub);
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 1; }, 8000));
    const xcb_window_t mini = WaitMapped("MainMini");
    ASSERT_NE(mini, 0u);
    EXPECT_EQ(x.Frame(mini).x(), 0);
    EXPECT_NEAR(x.Frame(mini).y(), barTop, 1);
    EXPECT_TRUE(WaitGone("MainForm"));
    EXPECT_TRUE(WaitGone("ShortcutMain"));
    EXPECT_TRUE(WaitGone("MainMenu"));
    QThread::msleep(300);
    EXPECT_EQ(ReadRecords(AppLog()).size(), 1u) << "opened once";
    EXPECT_TRUE(shell.Running());
}

TEST_F(ProgramsX11, ControlPanelShowsItsMessageThenStartsTheFileManager) {
    ClickAt(55, 12);
    ASSERT_TRUE(WaitMapped("MainMenu"));
    Pointer(Px(20) + 24 + 80, Px(380) + Px(1800) + 20);
    const xcb_window_t settings = WaitMapped("SettingMain");
    ASSERT_NE(settings, 0u);
    const QRect r = x.RootGeometry(settings);
    EXPECT_EQ(r, QRect(Px(2550), Px(2180), 145, 49));
    ASSERT_TRUE(WaitDrawn(x, settings));
    ClickAt(r.x() + 60, r.y() + 12);
    // The message box: a managed window of the shell titled "Zembrel".
    xcb_window_t box = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (xcb_window_t w : x.WindowsOfPid(pid))
            if (x.Viewable(w) && x.StringProperty(w, "_NET_WM_NAME") == "Zembrel" &&
                x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty())
                box = w;
        return box != 0;
    })) << "no message box";
    EXPECT_TRUE(WaitGone("SettingMain"));
    EXPECT_TRUE(WaitGone("MainMenu"));
    QThread::msleep(400);
    EXPECT_TRUE(ReadRecords(ExplorerLog()).empty()) << "nothing starts while the box is open";
    // The box has the focus as a new window; the user presses Enter.
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == box; }, 3000));
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x.Viewable(box); }, 3000));
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(ExplorerLog()).size() == 1; }, 5000));
    EXPECT_TRUE(shell.Running());
}

// The submenu is unmanaged: a press in its folder list gives it the keyboard
// focus, Tab moves on to the file list and an arrow key opens the file it
// selects, as a click does.
TEST_F(ProgramsX11, AnArrowKeyInTheFileListStartsTheLinkItSelects) {
    const QRect sub = OpenPrograms();
    ASSERT_FALSE(sub.isNull());
    ASSERT_TRUE(OpenFolder(sub, 4)) << "no file listed";
    QThread::msleep(300);
    EXPECT_TRUE(ReadRecords(AppLog()).empty()) << "opening a folder starts nothing";
    Xdo({"key", "Tab"});
    Xdo({"key", "Down"});
    ASSERT_TRUE(WaitFor([&] { return ReadRecords(AppLog()).size() == 1; }, 8000))
        << "the arrow key opened nothing";
    EXPECT_EQ(ReadRecords(AppLog())[0].args, QStringList{"started"});
    EXPECT_TRUE(WaitGone("ShortcutMain"));
    EXPECT_TRUE(shell.Running());
}

}  // namespace
}  // namespace zem::x11
