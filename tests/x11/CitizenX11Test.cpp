// The shell as a citizen of the desktop, on a real X server with openbox:
// the bar's strut and the work area, the run dialog's focus and decorations,
// closing the menus by Escape and by a click into another program, the start
// menu keys, one shell per display and `zembrel --menu`, the clock's text.
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

namespace zem::x11 {
namespace {

const char* const kHiveHead = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n";

using Window = TestClientWindow;

bool Has(const std::vector<QString>& list, const char* item) {
    return std::find(list.begin(), list.end(), QString(item)) != list.end();
}

std::vector<uint32_t> WorkArea(Xcb& x) {
    auto v = x.Cardinals(x.Root(), "_NET_WORKAREA");
    if (v.size() > 4) v.resize(4);  // the first desktop's
    return v;
}

class CitizenX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
    }
    // The shell with the bar at a stored Position (twips).
    bool StartAt(int position, const std::map<QString, QString>& env = {}) {
        shell.WriteHive(QByteArray(kHiveHead) + "\"Position\"=dword:" +
                        QByteArray::number(position, 16).rightJustified(8, '0') + "\n");
        return shell.Start(env);
    }
    xcb_window_t Bar() { return x.FormWindow(shell.Pid(), "MainForm"); }
    xcb_window_t Menu() { return x.MappedForm(shell.Pid(), "MainMenu"); }
    bool MenuOpens() { return WaitFor([&] { return Menu() != 0; }); }
    bool MenuCloses() { return WaitFor([&] { return Menu() == 0; }); }

    Xcb x;
    Shell shell;
};

// ------------------------------------------------------------------ strut

TEST_F(CitizenX11, TheBarReservesItsEdgeAndNothingInMiniModeOrMidScreen) {
    const std::vector<uint32_t> full{0, 0, 1024, 768};
    ASSERT_EQ(WorkArea(x), full) << "a display without struts to start with";
    struct Case {
        int position;
        std::vector<uint32_t> strut;  // _NET_WM_STRUT_PARTIAL, empty for none
        std::vector<uint32_t> workArea;
    } cases[] = {
        {0, {0, 0, 25, 0, 0, 0, 0, 0, 0, 1023, 0, 0}, {0, 25, 1024, 743}},
        {11145, {0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0, 1023}, {0, 0, 1024, 743}},  // 743 px
        {11100, {0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1023}, {0, 0, 1024, 740}},  // 3 px above the edge
        {5000, {}, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        shell.Stop();
        ASSERT_TRUE(StartAt(c.position));
        const xcb_window_t bar = Bar();
        ASSERT_TRUE(WaitFor([&] { return x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL") == c.strut; }))
            << "strut has " << x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL").size() << " values";
        if (!c.strut.empty()) {
            const std::vector<uint32_t> legacy(c.strut.begin(), c.strut.begin() + 4);
            EXPECT_EQ(x.Cardinals(bar, "_NET_WM_STRUT"), legacy);
        }
        EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == c.workArea; }));
        if (c.position == 0) {
            // Mini mode: the bar is gone, and so is its strip.
            ClickAt(950, 12, 2);
            ASSERT_TRUE(WaitFor([&] { return x.MappedForm(shell.Pid(), "MainMini") != 0; }));
            EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == full; }));
            // Back from mini mode: reserved again.
            const xcb_window_t mini = x.MappedForm(shell.Pid(), "MainMini");
            const QRect m = x.RootGeometry(mini);
            ClickAt(m.x() + 10, m.y() + m.height() / 2);
            EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == c.workArea; }));
        }
        shell.Stop();
        EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == full; })) << "freed when the shell ends";
    }
}

TEST_F(CitizenX11, AMaximisedWindowStopsAtTheBar) {
    ASSERT_TRUE(StartAt(0));
    ASSERT_TRUE(WaitFor([&] { return WorkArea(x) == std::vector<uint32_t>{0, 25, 1024, 743}; }));
    Window client(100, 100, 300, 200, true);
    ASSERT_NE(client.Id(), 0u);
    QRect frame;
    EXPECT_TRUE(WaitFor([&] {
        frame = x.Frame(client.Id());
        return frame.top() == 25 && frame.height() == 743;
    })) << frame.top() << " " << frame.height();
}

// Two monitors side by side on the one X screen (RandR 1.5 monitors), the
// right one primary; put back to the one whole screen at the end.
class TwoMonitors {
public:
    TwoMonitors() {
        ok_ = x11::Run("xrandr", {"--setmonitor", "L", "512/135x768/203+0+0", "none"}) == 0 &&
              x11::Run("xrandr", {"--setmonitor", "*R", "512/135x768/203+512+0", "none"}) == 0;
    }
    ~TwoMonitors() {
        x11::Run("xrandr", {"--delmonitor", "L"});
        x11::Run("xrandr", {"--delmonitor", "R"});
    }
    bool Ok() const { return ok_; }
    // Makes the left one primary instead.
    bool LeftPrimary() {
        return x11::Run("xrandr", {"--delmonitor", "L"}) == 0 &&
               x11::Run("xrandr", {"--setmonitor", "*L", "512/135x768/203+0+0", "none"}) == 0 &&
               x11::Run("xrandr", {"--delmonitor", "R"}) == 0 &&
               x11::Run("xrandr", {"--setmonitor", "R", "512/135x768/203+512+0", "none"}) == 0;
    }

private:
    bool ok_ = false;
};

TEST_F(CitizenX11, TheScreenIsThePrimaryMonitorAndTheShellFollowsIt) {
    TwoMonitors monitors;
    if (!monitors.Ok()) GTEST_SKIP() << "no RandR 1.5 monitors here";
    ASSERT_TRUE(StartAt(0));
    const xcb_window_t bar = Bar();
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).topLeft() == QPoint(512, 0); }))
        << "the bar at the primary monitor's corner";
    EXPECT_TRUE(WaitFor([&] {
        return x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL") ==
               std::vector<uint32_t>{0, 0, 25, 0, 0, 0, 0, 0, 512, 1023, 0, 0};
    })) << "reserved over the part of the bar on the monitor";
    ClickAt(512 + 55, 12);
    ASSERT_TRUE(MenuOpens());
    EXPECT_EQ(x.RootGeometry(Menu()).topLeft(), QPoint(513, 25));
    QThread::msleep(500);  // not a double click
    ClickAt(512 + 55, 12);
    ASSERT_TRUE(MenuCloses());

    ASSERT_TRUE(monitors.LeftPrimary());
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).topLeft() == QPoint(0, 0); }))
        << "the bar follows the primary monitor";
    EXPECT_TRUE(WaitFor([&] {
        return x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL") ==
               std::vector<uint32_t>{0, 0, 25, 0, 0, 0, 0, 0, 0, 511, 0, 0};
    }));
    QThread::msleep(500);
    ClickAt(55, 12);
    ASSERT_TRUE(MenuOpens());
    EXPECT_EQ(x.RootGeometry(Menu()).topLeft(), QPoint(1, 25));
}

// ------------------------------------------------------------------ run dialog

// Start button, then the Run item below the bar.
xcb_window_t OpenRun(Xcb& x, pid_t pid) {
    ClickAt(55, 12);
    if (!WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; })) return 0;
    ClickAt(110, 85);
    xcb_window_t run = 0;
    WaitFor([&] { return (run = x.MappedForm(pid, "Run")) != 0; });
    return run;
}

TEST_F(CitizenX11, TheRunDialogTakesTheKeysFromAnotherProgramAndHasOnlyACloseBox) {
    ASSERT_TRUE(StartAt(0));
    Window other(400, 300, 300, 200);
    ASSERT_NE(other.Id(), 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); })) << "the client has the focus";

    const xcb_window_t run = OpenRun(x, shell.Pid());
    ASSERT_NE(run, 0u);
    EXPECT_TRUE(WaitFor([&] { return x.ActiveWindow() == run; })) << "the dialog is active";
    // A close box and a title, no minimise or maximise box (Motif hints:
    // flags, functions, decorations), and the window manager allows no
    // maximising. (Openbox keeps minimising allowed whatever the hints say;
    // it only leaves the button out.)
    const auto motif = x.Cardinals(run, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    constexpr uint32_t kFuncMinimize = 0x08, kFuncMaximize = 0x10, kFuncClose = 0x20;
    constexpr uint32_t kDecorTitle = 0x08, kDecorMinimize = 0x20, kDecorMaximize = 0x40;
    EXPECT_EQ(motif[1] & (kFuncMinimize | kFuncMaximize | kFuncClose), kFuncClose);
    EXPECT_EQ(motif[2] & (kDecorTitle | kDecorMinimize | kDecorMaximize), kDecorTitle);
    const auto actions = x.AtomNames(run, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));

    // No click into the box: the keys reach it at once. A program that
    // starts closes the dialog.
    Xdo({"type", "--delay", "30", "true"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(shell.Pid(), "Run"); })) << "the keys went elsewhere";
}

TEST_F(CitizenX11, EscapeClosesTheRunDialogAndTheRunItemBringsAMinimisedOneBack) {
    ASSERT_TRUE(StartAt(0));
    xcb_window_t run = OpenRun(x, shell.Pid());
    ASSERT_NE(run, 0u);
    Xdo({"windowminimize", QString::number(run)});
    ASSERT_TRUE(WaitFor([&] { return !x.Viewable(run); }));
    ASSERT_EQ(OpenRun(x, shell.Pid()), run) << "shown again, the same dialog";
    EXPECT_TRUE(WaitFor([&] { return x.ActiveWindow() == run; }));
    Xdo({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(shell.Pid(), "Run"); }));
    EXPECT_TRUE(shell.Running());
}

// ------------------------------------------------------------------ menus

TEST_F(CitizenX11, EscapeAndAClickIntoAnotherProgramCloseTheMenus) {
    ASSERT_TRUE(StartAt(0));
    Window other(400, 300, 300, 200);
    ASSERT_NE(other.Id(), 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));

    ClickAt(55, 12);
    ASSERT_TRUE(MenuOpens());
    Xdo({"mousemove", "100", "225"});  // onto Programs: its submenu opens
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(shell.Pid(), "ShortcutMain") != 0; }));
    Xdo({"key", "Escape"});
    EXPECT_TRUE(MenuCloses());
    EXPECT_EQ(x.MappedForm(shell.Pid(), "ShortcutMain"), 0u);
    // Escape reaches the other program again once the menus are closed.
    ClickAt(55, 12);
    ASSERT_TRUE(MenuOpens());
    ClickAt(550, 400);  // into the client
    EXPECT_TRUE(MenuCloses());
    QThread::msleep(500);  // not a double click with the first
    ClickAt(55, 12);
    EXPECT_TRUE(MenuOpens()) << "the start button opens it again";
}

TEST_F(CitizenX11, TheSuperKeyAloneAndCtrlEscOpenAndCloseTheMenu) {
    ASSERT_TRUE(StartAt(0));
    Window other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));
    Xdo({"mousemove", "600", "700"});
    Xdo({"key", "super"});
    ASSERT_TRUE(MenuOpens());
    EXPECT_EQ(x.RootGeometry(Menu()).topLeft(), QPoint(1, 25)) << "where the start button puts it";
    Xdo({"key", "super"});
    EXPECT_TRUE(MenuCloses());
    EXPECT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); })) << "the focus is given back";
    // Opened by the key, a click into the program that had the focus closes it.
    Xdo({"key", "super"});
    ASSERT_TRUE(MenuOpens());
    ClickAt(550, 400);
    EXPECT_TRUE(MenuCloses());
    Xdo({"mousemove", "600", "700"});
    Xdo({"key", "ctrl+Escape"});
    EXPECT_TRUE(MenuOpens());
    Xdo({"key", "ctrl+Escape"});
    EXPECT_TRUE(MenuCloses());
    // Super with another key is not Super alone.
    Xdo({"key", "super+x"});
    QThread::msleep(300);
    EXPECT_EQ(Menu(), 0u);
}

TEST_F(CitizenX11, TheStartMenuKeyWorksWhileAShellWindowHasTheFocus) {
    ASSERT_TRUE(StartAt(0));
    const xcb_window_t run = OpenRun(x, shell.Pid());
    ASSERT_NE(run, 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == run; }));
    Xdo({"key", "super"});
    EXPECT_TRUE(MenuOpens());
    Xdo({"key", "Escape"});
    EXPECT_TRUE(MenuCloses());
    EXPECT_NE(x.MappedForm(shell.Pid(), "Run"), 0u) << "that Escape was the menu's";
    Xdo({"key", "ctrl+Escape"});
    EXPECT_TRUE(MenuOpens());
}

// ------------------------------------------------------------------ instances

TEST_F(CitizenX11, ASecondShellSaysSoAndExitsAndMenuReachesTheFirst) {
    ASSERT_TRUE(StartAt(0));
    QProcess second;
    second.start(ZEMBREL_BINARY, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(err.contains("zembrel: a Zembrel shell already runs on display ")) << err.toStdString();
    EXPECT_EQ(x.WindowsOfPid(pid_t(second.processId())).size(), 0u);
    EXPECT_TRUE(shell.Running());

    QString out;
    EXPECT_EQ(x11::Run(ZEMBREL_BINARY, {"--menu"}), 0);
    EXPECT_TRUE(MenuOpens());
    EXPECT_EQ(x11::Run(ZEMBREL_BINARY, {"--menu"}), 0);
    EXPECT_TRUE(MenuCloses());
    shell.Stop();
    EXPECT_EQ(x11::Run(ZEMBREL_BINARY, {"--menu"}, &out), 1);
    EXPECT_TRUE(out.contains("zembrel: no Zembrel shell runs on display")) << out.toStdString();
}

// ------------------------------------------------------------------ clock

// Dark (text) pixels in the columns of a label, from the screen.
struct Ink {
    int first = -1, last = -1;  // root x of the first and last column with ink
};
Ink InkIn(Xcb& x, const QRect& r) {
    Ink ink;
    auto* img = xcb_get_image_reply(
        x.Conn(),
        xcb_get_image(x.Conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.Root(), int16_t(r.x()), int16_t(r.y()),
                      uint16_t(r.width()), uint16_t(r.height()), ~0u),
        nullptr);
    if (!img) return ink;
    const uint8_t* p = xcb_get_image_data(img);
    const int stride = xcb_get_image_data_length(img) / r.height();
    for (int col = 0; col < r.width(); ++col) {
        for (int row = 0; row < r.height(); ++row) {
            const uint8_t* px = p + row * stride + col * 4;  // B G R X
            if (px[0] + px[1] + px[2] < 250) {
                if (ink.first < 0) ink.first = r.x() + col;
                ink.last = r.x() + col;
                break;
            }
        }
    }
    free(img);
    return ink;
}

TEST_F(CitizenX11, TheClockTextFitsItsLabelInTheUsFormat) {
    ASSERT_TRUE(StartAt(0, {{"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}}));
    const QRect bar = x.RootGeometry(Bar());
    // The clock label: 11160 twips from the bar's inner corner, 855 wide;
    // the outline of the same rectangle is left out.
    const QRect label(bar.x() + 1 + 744, bar.y() + 1, 57, 23);
    const QRect inside = label.adjusted(1, 1, -1, 0);
    // A tick has written the time (with its "AM"/"PM" part).
    Ink ink;
    ASSERT_TRUE(WaitFor([&] {
        ink = InkIn(x, inside);
        return ink.last >= 0;
    }));
    QThread::msleep(1200);  // another tick, drawn
    ink = InkIn(x, inside);
    EXPECT_LT(ink.last, inside.right()) << "the text runs into the label's right edge: cut off";
    EXPECT_GT(ink.last - ink.first, 35) << "a whole h:mm:ss AP text, not a sliver";
}

}  // namespace
}  // namespace zem::x11
