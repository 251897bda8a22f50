// The shutdown dialog, the countdown strip, the settings dialog and the
// about box on a real X server, driven by real clicks and keys through
// xdotool. The exit command always runs a recorder (see Shell::WriteHive).
#include "x11/X11Harness.h"
#include "helpers/RecordLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace zem::x11 {
namespace {

QByteArray Hive(const Shell& shell) {
    QFile f(shell.HivePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Pointer(int x, int y) { Xdo({"mousemove", QString::number(x), QString::number(y)}); }

// The pixels of a window, to see that what it shows changes.
QByteArray Pixels(Xcb& x, xcb_window_t w) {
    const QRect g = x.RootGeometry(w);
    auto* r = xcb_get_image_reply(
        x.Conn(), xcb_get_image(x.Conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(g.width()),
                                uint16_t(g.height()), ~0u),
        nullptr);
    if (!r) return QByteArray();
    QByteArray out(reinterpret_cast<const char*>(xcb_get_image_data(r)), xcb_get_image_data_length(r));
    free(r);
    return out;
}

// A viewable top-level window of the process with this title that is no
// form (message boxes carry the program's title; forms their role).
xcb_window_t TitledWindow(Xcb& x, pid_t pid, const QString& title) {
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.Viewable(w) && x.StringProperty(w, "_NET_WM_NAME") == title &&
            x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty())
            return w;
    return 0;
}

class ShutdownX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
        Pointer(1000, 740);
    }
    void Start(const QByteArray& hive = "REGEDIT4\n") {
        shell.WriteHive(hive);
        ASSERT_TRUE(shell.Start());
        pid = shell.Pid();
    }
    // The start button, then the Shutdown item (the first below the bar).
    xcb_window_t OpenDialog() {
        ClickAt(55, 12);
        if (!WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; })) return 0;
        ClickAt(105, 45);
        xcb_window_t d = 0;
        WaitFor([&] { return (d = x.MappedForm(pid, "Shutdown")) != 0; });
        return d;
    }
    // Opens the choice list with the combo's arrow and moves down to the
    // choice with the keys: 1 Restart, 2 Timed shutdown, 3 Quit Zembrel.
    void Choose(const QRect& client, int downs) {
        ClickAt(client.x() + 112 + 241 - 8, client.y() + 48 + 10);
        EXPECT_TRUE(WaitFor([&] { return Popups(x, pid) == 1; }, 3000)) << "the list opens";
        for (int i = 0; i < downs; ++i) Xdo({"key", "Down"});
        Xdo({"key", "Return"});
        EXPECT_TRUE(WaitFor([&] { return Popups(x, pid) == 0; }, 3000)) << "the list closes";
    }
    void ClickPicture(const QRect& client) { ClickAt(client.x() + 70, client.y() + 43); }
    int ExitRuns() { return int(test::ReadRecords(shell.ExitLog()).size()); }

    Xcb x;
    Shell shell;
    pid_t pid = -1;
};

TEST_F(ShutdownX11, TimedShutdownCountsDownAndRunsTheExitCommandOnceThenEnds) {
    Start();
    const xcb_window_t dialog = OpenDialog();
    ASSERT_NE(dialog, 0u);
    // Centred on the 1024 x 768 screen: its frame's middle is the screen's,
    // give or take the frame that is not known before the first showing.
    const QRect client = x.RootGeometry(dialog);
    const QRect frame = x.Frame(dialog);
    EXPECT_EQ(client.size(), QSize(400, 153));
    EXPECT_LE(std::abs(frame.center().x() - 512), (frame.width() - client.width()) / 2 + 1);
    EXPECT_LE(std::abs(frame.center().y() - 384), (frame.height() - client.height()) / 2 + 1);
    EXPECT_EQ(x.StringProperty(dialog, "_NET_WM_NAME"), "Shutdown");

    Choose(client, 2);
    ClickPicture(client);
    xcb_window_t strip = 0;
    ASSERT_TRUE(WaitFor([&] { return (strip = x.MappedForm(pid, "Shutting")) != 0; }));
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainForm") && !x.MappedForm(pid, "Shutdown"); }))
        << "the bar and the dialog leave the screen";
    const QRect g = x.RootGeometry(strip);
    EXPECT_EQ(g.size(), QSize(275, 17));
    EXPECT_LE(std::abs(g.x() - 375), 1);
    EXPECT_LE(std::abs(g.y() - 376), 1);
    const auto states = x.AtomNames(strip, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // The number changes once a second: a new picture each second.
    QList<QByteArray> seen;
    for (int i = 0; i < 4; ++i) {
        const QByteArray p = Pixels(x, strip);
        if (!seen.contains(p)) seen << p;
        QThread::msleep(1000);
    }
    EXPECT_GE(seen.size(), 3) << "the strip counts down";
    EXPECT_EQ(ExitRuns(), 0) << "not before zero";

    int status = 0;
    ASSERT_TRUE(shell.WaitExit(15000, &status)) << "the program ends at zero";
    EXPECT_GE(since.elapsed(), 8500);
    EXPECT_LE(since.elapsed(), 13000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor([&] { return ExitRuns() == 1; }, 3000));
    QThread::msleep(300);
    EXPECT_EQ(ExitRuns(), 1) << "run once";
    EXPECT_TRUE(Hive(shell).contains("\"Autorun\"=dword:00000000")) << Hive(shell).constData();
}

TEST_F(ShutdownX11, AClickAbortsAndTheBarComesBackASecondLater) {
    Start();
    const xcb_window_t dialog = OpenDialog();
    ASSERT_NE(dialog, 0u);
    const QRect client = x.RootGeometry(dialog);
    Choose(client, 2);
    ClickPicture(client);
    xcb_window_t strip = 0;
    ASSERT_TRUE(WaitFor([&] { return (strip = x.MappedForm(pid, "Shutting")) != 0; }));
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainForm"); }));
    QThread::msleep(2500);
    const QRect g = x.RootGeometry(strip);
    ClickAt(g.x() + 100, g.y() + 8);
    QThread::msleep(300);
    EXPECT_NE(x.MappedForm(pid, "Shutting"), 0u) << "\"Aborted!\" stays for a second";
    EXPECT_EQ(x.MappedForm(pid, "MainForm"), 0u);
    EXPECT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainForm") != 0; }, 3000)) << "the bar is back";
    EXPECT_EQ(x.MappedForm(pid, "Shutting"), 0u);
    EXPECT_EQ(x.MappedForm(pid, "Shutdown"), 0u) << "only the bar comes back";
    // Past the time the countdown would have reached zero: nothing ran.
    QThread::msleep(std::max<qint64>(0, 11000 - since.elapsed()));
    EXPECT_TRUE(shell.Running());
    EXPECT_EQ(ExitRuns(), 0);
}

// The abort made right after the click on the picture, quicker than a double
// click and without moving: the strip comes up under the pointer (it covers
// the picture's lower half), and the second press, which Qt pairs with the
// first, aborts there.
TEST_F(ShutdownX11, AQuickClickAfterThePictureStillAborts) {
    Start();
    const xcb_window_t dialog = OpenDialog();
    ASSERT_NE(dialog, 0u);
    const QRect client = x.RootGeometry(dialog);
    Choose(client, 2);
    QElapsedTimer since;
    since.start();
    // The picture spans 40..101 x 16..71 of the dialog; the strip, in the
    // middle of the screen, takes its lower part.
    const QPoint at(client.x() + 70, client.y() + 62);
    ClickAt(at.x(), at.y());
    xcb_window_t strip = 0;
    ASSERT_TRUE(WaitFor([&] { return (strip = x.MappedForm(pid, "Shutting")) != 0; }, 2000));
    ASSERT_TRUE(x.RootGeometry(strip).contains(at)) << "the strip is under the pointer";
    Xdo({"click", "1"});
    ASSERT_LT(since.elapsed(), 400) << "the two clicks make a double click's pair";
    EXPECT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainForm") != 0; }, 3000))
        << "aborted: the bar comes back a second later";
    EXPECT_EQ(x.MappedForm(pid, "Shutting"), 0u);
    EXPECT_TRUE(shell.Running());
    EXPECT_EQ(ExitRuns(), 0);
}

TEST_F(ShutdownX11, QuitZembrelSavesTheSettingsAndEndsWithoutACommand) {
    Start();
    const xcb_window_t dialog = OpenDialog();
    ASSERT_NE(dialog, 0u);
    ASSERT_FALSE(Hive(shell).contains("\"Autorun\"")) << "not stored before the quit";
    const QRect client = x.RootGeometry(dialog);
    Choose(client, 3);
    ClickPicture(client);
    int status = 0;
    ASSERT_TRUE(shell.WaitExit(5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QByteArray hive = Hive(shell);
    EXPECT_TRUE(hive.contains("\"Autorun\"=dword:00000000")) << hive.constData();
    EXPECT_TRUE(hive.contains("\"StartEasy\"=dword:00000000")) << hive.constData();
    EXPECT_TRUE(hive.contains("\"Position\"=dword:00000000")) << hive.constData();
    QThread::msleep(300);
    EXPECT_EQ(ExitRuns(), 0);
    EXPECT_FALSE(QFile::exists(shell.ExitLog()));
}

// With a power-off that cannot start, the recovery path: the message about
// turning the computer off, and the end once the user closes it.
TEST_F(ShutdownX11, AnExitCommandThatCannotStartEndsInTheTurnOffMessage) {
    Start("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
          "RUNDLL32.EXE USER.EXE,exitwindows]\n@=\"/nonexistent/poweroff\"\n");
    const xcb_window_t dialog = OpenDialog();
    ASSERT_NE(dialog, 0u);
    const QRect client = x.RootGeometry(dialog);
    ClickPicture(client);  // the choice is "Shutdown" on opening
    xcb_window_t box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = TitledWindow(x, pid, "Zembrel")) != 0; }, 15000));
    EXPECT_EQ(x.MappedForm(pid, "Shutting"), 0u) << "the strip is gone before the message";
    EXPECT_TRUE(shell.Running());
    Xdo({"key", "Return"});
    int status = 0;
    ASSERT_TRUE(shell.WaitExit(5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The settings dialog from the settings submenu: a path typed with real
// keys (Tab from the save button, which has the focus, into the Start Menu
// path) and saved with a click. The path is a real folder holding a desktop
// entry of a recorder; after a restart on the same hive the programs
// submenu browses it: a click on its first file starts the recorder.
TEST_F(ShutdownX11, TheSettingsDialogSavesATypedPath) {
#if !__has_include("../../resources/art/settings_zembrel.svg")
    GTEST_SKIP() << "the settings submenu (its Zembrel settings item) is not in this tree yet";
#endif
    const QString menuDir = shell.Home() + "/saved menu";
    const QString appLog = shell.Home() + "/saved.log";
    ASSERT_TRUE(QDir().mkpath(menuDir));
    {
        QFile entry(menuDir + "/Saved Probe.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Saved Probe\nExec=" ZEMBREL_RECORDER " " +
                    QFile::encodeName(appLog) + " saved\n");
    }
    Start();
    ClickAt(55, 12);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
    Pointer(105, 165);  // rest on Settings
    xcb_window_t sub = 0;
    ASSERT_TRUE(WaitFor([&] { return (sub = x.MappedForm(pid, "SettingMain")) != 0; }));
    const QRect r = x.RootGeometry(sub);
    ClickAt(r.x() + 60, r.y() + 24 + 12);  // Zembrel settings
    xcb_window_t dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = x.MappedForm(pid, "ZemSettings")) != 0; }));
    EXPECT_EQ(x.StringProperty(dialog, "_NET_WM_NAME"), "Zembrel settings");
    const QRect client = x.RootGeometry(dialog);
    EXPECT_EQ(client.size(), QSize(265, 227));
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == dialog; }, 3000)) << "the dialog has the focus";
    Xdo({"key", "Tab"});
    Xdo({"type", "--delay", "20", "  " + menuDir + "  "});
    ClickAt(client.x() + 8 + 124, client.y() + 168 + 16);  // Save settings
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "ZemSettings"); })) << "closed after the save";
    const QByteArray stored = "\"StartMenuPath\"=\"" + QFile::encodeName(menuDir) + "\"";
    ASSERT_TRUE(WaitFor([&] { return Hive(shell).contains(stored); })) << Hive(shell).constData();
    EXPECT_TRUE(shell.Running());

    // The programs submenu reads the setting when it is created: a new
    // start on the same hive, the start menu, the mouse resting on Programs.
    shell.Stop();
    ASSERT_TRUE(shell.Start());
    pid = shell.Pid();
    Pointer(1000, 740);
    ClickAt(55, 12);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
    Pointer(105, 245);  // rest on Programs
    xcb_window_t programs = 0;
    ASSERT_TRUE(WaitFor([&] { return (programs = x.MappedForm(pid, "ShortcutMain")) != 0; }));
    ASSERT_TRUE(WaitDrawn(x, programs));
    const QRect p = x.RootGeometry(programs);
    // The first row of the file list (4080 twips down, rows of 16 pixels in
    // a one-pixel frame).
    ClickAt(p.x() + 40, p.y() + 272 + 1 + 8);
    ASSERT_TRUE(WaitFor([&] { return test::ReadRecords(appLog).size() == 1; }, 8000))
        << "the saved folder's entry did not start";
    EXPECT_EQ(test::ReadRecords(appLog)[0].args, QStringList{"saved"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "ShortcutMain"); })) << "the menus close";
    EXPECT_TRUE(shell.Running());
}

TEST_F(ShutdownX11, TheAboutBoxClosesOnEsc) {
    Start();
    ClickAt(55, 12);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
    ClickAt(12, 100);  // the name band
    xcb_window_t about = 0;
    ASSERT_TRUE(WaitFor([&] { return (about = x.MappedForm(pid, "About")) != 0; }));
    EXPECT_EQ(x.StringProperty(about, "_NET_WM_NAME"), "About Zembrel");
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainMenu"); })) << "the menu is hidden";
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == about; }, 3000)) << "the box has the focus";
    Xdo({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "About"); }));
    EXPECT_TRUE(shell.Running());
}

// "System Info..." through the machine layer's MSINFO key: the tool named
// there runs what stands in for it; with nothing to stand in, the message.
TEST_F(ShutdownX11, SystemInfoRunsTheStandInOrSaysItIsUnavailable) {
    for (bool standIn : {true, false}) {
        SCOPED_TRACE(standIn);
        Shell s;
        const QString log = s.Home() + "/msinfo.log";
        QByteArray hive = "REGEDIT4\n";
        if (standIn) {
            hive += "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
                    "Paths\\MSINFO32.EXE]\n@=\"" ZEMBREL_RECORDER " " + QFile::encodeName(log) + "\"\n";
        } else {
            for (const char* p : {"hardinfo", "gnome-system-monitor", "mate-system-monitor",
                                  "xfce4-taskmanager", "lxtask", "ksysguard", "qps"})
                if (x11::Run("which", {p}) == 0) GTEST_SKIP() << p << " is installed";
        }
        s.WriteHive(hive);
        ASSERT_TRUE(s.Start());
        const pid_t p = s.Pid();
        ClickAt(55, 12);
        ASSERT_TRUE(WaitFor([&] { return x.MappedForm(p, "MainMenu") != 0; }));
        ClickAt(12, 100);
        xcb_window_t about = 0;
        ASSERT_TRUE(WaitFor([&] { return (about = x.MappedForm(p, "About")) != 0; }));
        const QRect client = x.RootGeometry(about);
        ClickAt(client.x() + 296 + 40, client.y() + 205 + 11);
        if (standIn) {
            EXPECT_TRUE(WaitFor([&] { return test::ReadRecords(log).size() == 1; }));
            EXPECT_EQ(TitledWindow(x, p, "Zembrel"), 0u) << "no message";
        } else {
            xcb_window_t box = 0;
            ASSERT_TRUE(WaitFor([&] { return (box = TitledWindow(x, p, "Zembrel")) != 0; }));
            Xdo({"key", "Return"});
            EXPECT_TRUE(WaitFor([&] { return TitledWindow(x, p, "Zembrel") == 0; }));
            EXPECT_NE(x.MappedForm(p, "About"), 0u) << "the about box stays";
        }
        EXPECT_TRUE(s.Running());
    }
}

}  // namespace
}  // namespace zem::x11
