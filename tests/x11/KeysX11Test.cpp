// The shell by keyboard on a real X server, with real keys through xdotool
// and no click into a window before typing: the start menu and its submenus,
// Escape in the dialogs and the countdown, the run dialog opening documents,
// folders and URLs through their associations, and Tab completion. Programs
// the shell starts are recorders (App Paths keys, desktop entries and
// mimeapps.list in a temporary XDG home).
#include "helpers/RecordLog.h"
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace zem::x11 {
namespace {

using test::ReadRecords;
using test::Record;

// Bar tops: at the top of the screen and at the bottom of a 768-pixel one.
constexpr int kTopBar = 0;
constexpr int kBottomBar = (768 - 25) * 15;

// An App Paths key that runs the recorder into a log.
QByteArray AppPath(const QByteArray& name, const QString& log) {
    return "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name +
           "]\n@=\"" + Recorder() + " " + QFile::encodeName(log) + "\"\n\n";
}

class KeysX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
        Xdo({"mousemove", "1000", "700"});
    }
    QString Log(const char* name) const { return shell.Home() + "/" + name + ".log"; }
    // The shell with the bar at a stored top, the given extra hive text, and
    // EXPLORER.EXE and the exit command recorded.
    bool StartAt(int position, const QByteArray& more = {},
                 const std::map<QString, QString>& env = {}) {
        shell.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:" +
                        QByteArray::number(position, 16).rightJustified(8, '0') + "\n" + more +
                        "\n" + AppPath("EXPLORER.EXE", Log("explorer")));
        if (!shell.Start(env)) return false;
        pid = shell.Pid();
        return true;
    }
    xcb_window_t Mapped(const char* form) { return x.MappedForm(pid, form); }
    bool Maps(const char* form) { return WaitFor([&] { return Mapped(form) != 0; }); }
    bool Unmaps(const char* form) { return WaitFor([&] { return Mapped(form) == 0; }); }
    void Key(const char* key) {
        Xdo({"key", key});
        QThread::msleep(120);
    }
    bool Recorded(const QString& log, const QStringList& args) {
        return WaitFor([&] {
            for (const Record& r : ReadRecords(log))
                if (r.args == args) return true;
            return false;
        });
    }
    // The viewable window of the shell that is none of its forms (a
    // message box).
    xcb_window_t MessageBox() {
        for (xcb_window_t w : x.WindowsOfPid(pid))
            if (x.Viewable(w) && x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty() &&
                x.StringProperty(w, "_NET_WM_NAME") == "Zembrel")
                return w;
        return 0;
    }

    Xcb x;
    Shell shell;
    pid_t pid = -1;
};

// ------------------------------------------------------------------ start menu

TEST_F(KeysX11, SuperDownDownEnterStartsTheSecondRowForABarAtTheTop) {
    ASSERT_TRUE(StartAt(kTopBar));
    TestClientWindow other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));
    Key("super");
    ASSERT_TRUE(Maps("MainMenu"));
    // Below the bar the second row is Run...
    Key("Down");
    Key("Down");
    Key("Return");
    EXPECT_TRUE(Maps("Run")) << "the run dialog, as a click on that row";
    EXPECT_TRUE(Unmaps("MainMenu"));
}

TEST_F(KeysX11, SuperDownDownEnterStartsTheSecondRowForABarAtTheBottom) {
    ASSERT_TRUE(StartAt(kBottomBar));
    Key("super");
    ASSERT_TRUE(Maps("MainMenu"));
    // ... above it the rows are reversed: the second is Find, whose message
    // comes first and whose file manager starts once it is closed.
    Key("Down");
    Key("Down");
    Key("Return");
    xcb_window_t box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBox()) != 0; })) << "Find's message";
    EXPECT_TRUE(Unmaps("MainMenu"));
    Key("Return");
    EXPECT_TRUE(WaitFor([&] { return !x.Viewable(box); }));
    EXPECT_TRUE(Recorded(Log("explorer"), {}));
    EXPECT_TRUE(shell.Running());
}

TEST_F(KeysX11, AClickedMenuTakesTheKeysAndFirstUpAndLettersMoveTheHighlight) {
    ASSERT_TRUE(StartAt(kTopBar));
    TestClientWindow other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));
    ClickAt(55, 12);  // the start button
    ASSERT_TRUE(Maps("MainMenu"));
    Xdo({"mousemove", "1000", "700"});
    // The first Up highlights the bottom row (Programs); "r" moves on to Run.
    Key("Up");
    Key("r");
    Key("space");
    EXPECT_TRUE(Maps("Run"));
    EXPECT_TRUE(Unmaps("MainMenu"));
}

// Where two pictures of a window differ; empty when they do not.
QRect Changed(const QImage& a, const QImage& b) {
    QRect out;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out |= QRect(x, y, 1, 1);
    return out;
}

TEST_F(KeysX11, AtScaleTwoTheHighlightCoversTheRowItMovedToOnEitherBarSide) {
    // The screen is 512 x 384 at scale 2: a bar at the bottom stands at
    // (384 - 25) * 15 twips.
    for (int position : {kTopBar, (384 - 25) * 15}) {
        SCOPED_TRACE(position);
        Shell scaled;
        scaled.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:" +
                         QByteArray::number(position, 16).rightJustified(8, '0') + "\n");
        ASSERT_TRUE(scaled.Start({{"QT_SCALE_FACTOR", "2"}}));
        Key("super");
        xcb_window_t menu = 0;
        ASSERT_TRUE(WaitFor([&] { return (menu = x.MappedForm(scaled.Pid(), "MainMenu")) != 0; }));
        QThread::msleep(300);
        const QRect g = x.RootGeometry(menu);
        ASSERT_EQ(g.size(), QSize(386, 482)) << "2895 x 3615 twips at scale 2";
        const QImage before = Grab(x, menu, QRect(QPoint(), g.size()));
        Key("Down");
        Key("Down");
        QImage after;
        QRect changed;
        ASSERT_TRUE(WaitFor([&] {
            after = Grab(x, menu, QRect(QPoint(), g.size()));
            return !(changed = Changed(before, after)).isEmpty();
        })) << "the highlight is drawn";
        // The second row: 600 to 1200 twips, 80 to 160 pixels at scale 2,
        // right of the band (360 twips, 48 pixels).
        EXPECT_GE(changed.top(), 78);
        EXPECT_LE(changed.bottom(), 162);
        EXPECT_GE(changed.left(), 46);
        EXPECT_GE(changed.width(), 300) << "across the row";
        Key("Escape");
        EXPECT_TRUE(WaitFor([&] { return x.MappedForm(scaled.Pid(), "MainMenu") == 0; }));
        scaled.Stop();
    }
}

// A Start Menu folder with one link that runs the recorder.
QByteArray LinkFolder(const QString& folder, const QString& log) {
    WriteText(folder + "/Probe.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + Recorder() + " " +
                  QFile::encodeName(log) + " from-link\n");
    return "\"StartMenuPath\"=\"" + QFile::encodeName(folder) + "\"\n";
}

TEST_F(KeysX11, RightEntersProgramsEscapeStepsBackAndDownStartsALink) {
    ASSERT_TRUE(StartAt(kTopBar, LinkFolder(shell.Home() + "/menu", Log("link"))));
    TestClientWindow other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));
    Key("super");
    ASSERT_TRUE(Maps("MainMenu"));
    Key("End");  // Programs, the bottom row below the bar
    Key("Right");
    ASSERT_TRUE(Maps("ShortcutMain"));
    Key("Escape");
    EXPECT_TRUE(Unmaps("ShortcutMain")) << "Escape steps back out of the submenu";
    QThread::msleep(200);
    EXPECT_NE(Mapped("MainMenu"), 0u) << "and leaves the menu open";
    Key("Return");  // Programs again, by Enter this time
    ASSERT_TRUE(Maps("ShortcutMain"));
    // In the file list the selection moving by a key opens the link, as
    // a click does.
    Key("Down");
    EXPECT_TRUE(Recorded(Log("link"), {"from-link"}));
    EXPECT_TRUE(Unmaps("MainMenu"));
    EXPECT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }))
        << "the keyboard is back with the program that had it";
    EXPECT_EQ(ReadRecords(Log("link")).size(), 1u);
}

TEST_F(KeysX11, SettingsByKeysOpensTheDialogWhichEscapeCloses) {
    ASSERT_TRUE(StartAt(kTopBar));
    Key("super");
    ASSERT_TRUE(Maps("MainMenu"));
    Key("s");  // Shutdown...
    Key("s");  // Settings
    Key("Right");
    ASSERT_TRUE(Maps("SettingMain"));
    Key("Left");
    EXPECT_TRUE(Unmaps("SettingMain")) << "Left steps back";
    Key("Right");
    ASSERT_TRUE(Maps("SettingMain"));
    Key("Down");
    Key("Return");
    const xcb_window_t dialog = WaitFor([&] { return Mapped("ZemSettings") != 0; }) ? Mapped("ZemSettings") : 0;
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(Unmaps("MainMenu"));
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == dialog; }));
    Key("Escape");
    EXPECT_TRUE(Unmaps("ZemSettings")) << "Escape closes the settings dialog";
    EXPECT_TRUE(shell.Running());
}

// ------------------------------------------------------------------ dialogs

TEST_F(KeysX11, TheShutdownDialogByKeysAndEscapeAbortsTheCountdown) {
    ASSERT_TRUE(StartAt(kTopBar));
    Key("super");
    ASSERT_TRUE(Maps("MainMenu"));
    Key("Down");  // Shutdown..., the first row below the bar
    Key("Return");
    xcb_window_t dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = Mapped("Shutdown")) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == dialog; }));
    Key("Down");  // Restart
    Key("Down");  // Timed shutdown
    Key("Return");  // as the click on the picture
    ASSERT_TRUE(Maps("Shutting")) << "the countdown runs";
    ASSERT_TRUE(Unmaps("MainForm"));
    QThread::msleep(300);
    Key("Escape");
    EXPECT_TRUE(Maps("MainForm")) << "aborted: the bar comes back";
    EXPECT_TRUE(Unmaps("Shutting"));
    QThread::msleep(1500);
    EXPECT_TRUE(ReadRecords(shell.ExitLog()).empty()) << "no exit command";
    EXPECT_TRUE(shell.Running());
}

TEST_F(KeysX11, EscapeClosesTheAboutBox) {
    ASSERT_TRUE(StartAt(kTopBar));
    ClickAt(55, 12);
    ASSERT_TRUE(Maps("MainMenu"));
    ClickAt(12, 120);  // the band with the name
    xcb_window_t about = 0;
    ASSERT_TRUE(WaitFor([&] { return (about = Mapped("About")) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == about; }));
    Key("Escape");
    EXPECT_TRUE(Unmaps("About"));
    EXPECT_TRUE(shell.Running());
}

// ------------------------------------------------------------------ run dialog

TEST_F(KeysX11, TheRunDialogOpensADocumentAFolderAndAURLThroughTheirAssociations) {
    // Recorders as the default applications for plain text, folders and
    // web addresses.
    const QString apps = shell.DataHome() + "/applications/";
    const QByteArray log = QFile::encodeName(Log("opened"));
    WriteText(apps + "zem-doc.desktop", "[Desktop Entry]\nType=Application\nName=Doc\nExec=" +
                                            Recorder() + " " + log + " doc %f\nMimeType=text/plain;\n");
    WriteText(apps + "zem-folder.desktop",
              "[Desktop Entry]\nType=Application\nName=Folder\nExec=" + Recorder() + " " + log +
                  " folder %f\nMimeType=inode/directory;\n");
    WriteText(apps + "zem-web.desktop",
              "[Desktop Entry]\nType=Application\nName=Web\nExec=" + Recorder() + " " + log +
                  " web %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    WriteText(shell.ConfigHome() + "/mimeapps.list",
              "[Default Applications]\ntext/plain=zem-doc.desktop\ninode/directory=zem-folder.desktop\n"
              "x-scheme-handler/http=zem-web.desktop\nx-scheme-handler/https=zem-web.desktop\n");
    WriteText(shell.Home() + "/notes.txt", "some notes\n");
    QDir().mkpath(shell.Home() + "/docs");
    ASSERT_TRUE(StartAt(kTopBar));

    auto openRun = [&] {
        Key("super");
        if (!Maps("MainMenu")) return false;
        Key("Down");
        Key("Down");
        Key("Return");
        xcb_window_t run = 0;
        return WaitFor([&] { return (run = Mapped("Run")) != 0 && x.ActiveWindow() == run; });
    };
    struct Case {
        const char* typed;
        QStringList recorded;
    } cases[] = {
        {"~/notes.txt", {"doc", shell.Home() + "/notes.txt"}},
        {"docs", {"folder", shell.Home() + "/docs"}},
        {"www.example.org", {"web", "http://www.example.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(openRun());
        Xdo({"type", "--delay", "20", c.typed});
        Key("Return");
        EXPECT_TRUE(Recorded(Log("opened"), c.recorded));
        EXPECT_TRUE(Unmaps("Run")) << "opened: the dialog closes";
    }
    // A text that names nothing leaves the dialog open with its text.
    ASSERT_TRUE(openRun());
    Xdo({"type", "--delay", "20", "no-such-thing-here"});
    Key("Return");
    QThread::msleep(500);
    EXPECT_NE(Mapped("Run"), 0u);
    EXPECT_EQ(ReadRecords(Log("opened")).size(), 3u);
}

TEST_F(KeysX11, TabCompletesAProgramNameAndASecondTabListsTheChoices) {
    ASSERT_TRUE(StartAt(kTopBar, "\n" + AppPath("ZEMPROBE.EXE", Log("probe")) +
                                     AppPath("ZEMPROBE2.EXE", Log("probe2"))));
    auto openRun = [&] {
        Key("super");
        if (!Maps("MainMenu")) return xcb_window_t(0);
        Key("Down");
        Key("Down");
        Key("Return");
        xcb_window_t run = 0;
        WaitFor([&] { return (run = Mapped("Run")) != 0 && x.ActiveWindow() == run; });
        return run;
    };
    ASSERT_NE(openRun(), 0u);
    // One name fits: Tab completes it and runs nothing; Enter runs it.
    Xdo({"type", "--delay", "20", "zemprobe."});
    Key("Tab");
    QThread::msleep(300);
    EXPECT_TRUE(ReadRecords(Log("probe")).empty()) << "a Tab runs nothing";
    EXPECT_NE(Mapped("Run"), 0u);
    Key("Return");
    EXPECT_TRUE(Recorded(Log("probe"), {})) << "the completed name ZEMPROBE.EXE ran";
    EXPECT_TRUE(Unmaps("Run"));

    // Two fit: the first Tab completes what they share, the second lists
    // them; Down and Enter pick the second, and Enter runs it.
    const xcb_window_t run = openRun();
    ASSERT_NE(run, 0u);
    const auto before = x.WindowsOfPid(pid);
    Xdo({"type", "--delay", "20", "zempr"});
    Key("Tab");
    Key("Tab");
    xcb_window_t list = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (xcb_window_t w : x.WindowsOfPid(pid))
            if (x.Viewable(w) && std::find(before.begin(), before.end(), w) == before.end() &&
                x.OverrideRedirect(w))
                return (list = w) != 0;
        return false;
    })) << "the choices are listed";
    const QRect l = x.RootGeometry(list), r = x.RootGeometry(run);
    EXPECT_LE(std::abs(l.top() - r.top()), r.height() + 40) << "by the dialog";
    Key("Down");
    Key("Return");
    EXPECT_TRUE(WaitFor([&] { return !x.Viewable(list); }));
    Key("Return");
    EXPECT_TRUE(Recorded(Log("probe2"), {})) << "the picked ZEMPROBE2.EXE ran";
    EXPECT_EQ(ReadRecords(Log("probe")).size(), 1u);
}

}  // namespace
}  // namespace zem::x11
