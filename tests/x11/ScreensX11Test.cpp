// The shell on screens of today, each test on an X server of its own size:
// at scale 2 (QT_SCALE_FACTOR, Xft.dpi) the strut, the work area and the
// window keeper are in root pixels; the bar spans a wide screen, and only
// the primary one of two monitors (also at a scale of its own); a window
// manager's Super+key binding fires while Super alone opens the menu; Num
// Lock on another modifier than Mod2.
#include "helpers/RecordLog.h"
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zem::x11 {
namespace {

using Window = TestClientWindow;
using Cards = std::vector<uint32_t>;

const char* const kHiveHead = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n";

void WriteHiveAt(Shell& shell, int position) {
    shell.WriteHive(QByteArray(kHiveHead) + "\"Position\"=dword:" +
                    QByteArray::number(position, 16).rightJustified(8, '0') + "\n");
}

Cards WorkArea(Xcb& x) {
    auto v = x.Cardinals(x.Root(), "_NET_WORKAREA");
    if (v.size() > 4) v.resize(4);  // the first desktop's
    return v;
}

Cards TopStrut(uint32_t height, uint32_t x0, uint32_t x1) {
    return {0, 0, height, 0, 0, 0, 0, 0, x0, x1, 0, 0};
}
Cards BottomStrut(uint32_t height, uint32_t x0, uint32_t x1) {
    return {0, 0, 0, height, 0, 0, 0, 0, 0, 0, x0, x1};
}

// The bar comes to stand at `at` (root pixels) on the top edge and reserves
// a strip of its height over its width.
void ExpectBarOnTop(Xcb& x, xcb_window_t bar, const QRect& at) {
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar) == at; }))
        << x.RootGeometry(bar).x() << "," << x.RootGeometry(bar).y() << " "
        << x.RootGeometry(bar).width() << "x" << x.RootGeometry(bar).height();
    const Cards strut = TopStrut(uint32_t(at.height()), uint32_t(at.left()), uint32_t(at.right()));
    EXPECT_TRUE(WaitFor([&] { return x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL") == strut; }));
}

std::map<QString, QString> Scale2() { return {{"QT_SCALE_FACTOR", "2"}}; }

// ------------------------------------------------------------------ scale 2

TEST(ScreensX11, AtScale2TheStripAndTheWorkAreaAreInRootPixels) {
    OwnDisplay display(2048, 1536);
    ASSERT_TRUE(display.Ok());
    Xcb x;
    ASSERT_EQ(WorkArea(x), (Cards{0, 0, 2048, 1536}));
    const struct {
        int position;  // twips, of the 1024 x 768 logical screen
        QRect bar;     // root pixels
        Cards strut, workArea;
    } cases[] = {
        {0, {0, 0, 2048, 50}, TopStrut(50, 0, 2047), {0, 50, 2048, 1486}},
        {11145, {0, 1486, 2048, 50}, BottomStrut(50, 0, 2047), {0, 0, 2048, 1486}},
        // 3 logical pixels above the bottom edge: its strip is reserved.
        {11100, {0, 1480, 2048, 50}, BottomStrut(56, 0, 2047), {0, 0, 2048, 1480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Shell shell;
        WriteHiveAt(shell, c.position);
        ASSERT_TRUE(shell.Start(Scale2()));
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar) == c.bar; }))
            << x.RootGeometry(bar).y() << " " << x.RootGeometry(bar).height();
        EXPECT_TRUE(WaitFor([&] { return x.Cardinals(bar, "_NET_WM_STRUT_PARTIAL") == c.strut; }));
        EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == c.workArea; }));
        if (c.position == 0) {
            // A maximised window's title bar is below the bar, not under it.
            Window client(100, 100, 300, 200, true);
            ASSERT_NE(client.Id(), 0u);
            QRect frame;
            EXPECT_TRUE(WaitFor([&] {
                frame = x.Frame(client.Id());
                return frame.top() == 50 && frame.height() == 1486;
            })) << frame.top() << " " << frame.height();
        }
        shell.Stop();
        EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == (Cards{0, 0, 2048, 1536}); }));
    }
    // The same scale from the X resources' dots per inch.
    QTemporaryDir dir;
    QFile resources(dir.filePath("Xresources"));
    ASSERT_TRUE(resources.open(QIODevice::WriteOnly));
    resources.write("Xft.dpi: 192\n");
    resources.close();
    ASSERT_EQ(x11::Run("xrdb", {"-nocpp", "-merge", resources.fileName()}), 0);
    Shell shell;
    WriteHiveAt(shell, 0);
    ASSERT_TRUE(shell.Start());
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ExpectBarOnTop(x, bar, QRect(0, 0, 2048, 50));
}

// The keeper reads and places other windows in root pixels: at scale 2 the
// line below a top bar is 25 logical pixels, 50 root pixels, down.
TEST(ScreensX11, AtScale2TheKeeperPlacesTheWindowBelowTheBar) {
    OwnDisplay display(2048, 1536);
    ASSERT_TRUE(display.Ok());
    Xcb x;
    Shell shell;
    WriteHiveAt(shell, 0);
    ASSERT_TRUE(shell.Start(Scale2()));
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ASSERT_TRUE(WaitFor([&] { return x.RootGeometry(bar).height() == 50; }));
    // AlwaysTopSwitch: 3840 twips (256 logical pixels) in, inside the border.
    ClickAt(2 * (1 + 256 + 8), 2 * (1 + 11));
    Window client(400, 300, 600, 400);
    ASSERT_NE(client.Id(), 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == client.Id(); }));
    ASSERT_EQ(x11::Run("xdotool", {"windowmove", QString::number(client.Id()), "400", "20"}), 0);
    QRect frame;
    EXPECT_TRUE(WaitFor([&] {
        frame = x.Frame(client.Id());
        return frame.topLeft() == QPoint(400, 50);
    })) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.size(), QSize(600, 400)) << "the size is kept";
}

// ------------------------------------------------------------------ width

TEST(ScreensX11, TheBarSpansAWideScreen) {
    OwnDisplay display(1920, 1080);
    ASSERT_TRUE(display.Ok());
    Xcb x;
    Shell shell;
    WriteHiveAt(shell, 0);
    ASSERT_TRUE(shell.Start());
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ExpectBarOnTop(x, bar, QRect(0, 0, 1920, 25));
    EXPECT_TRUE(WaitFor([&] { return WorkArea(x) == (Cards{0, 25, 1920, 1055}); }));
}

// Two monitors side by side on one 2048 x 768 screen (RandR 1.5 monitors).
bool SetMonitors(bool leftPrimary) {
    Run("xrandr", {"--delmonitor", "L"});
    Run("xrandr", {"--delmonitor", "R"});
    return Run("xrandr", {"--setmonitor", leftPrimary ? "*L" : "L", "1024/270x768/203+0+0", "none"}) == 0 &&
           Run("xrandr", {"--setmonitor", leftPrimary ? "R" : "*R", "1024/270x768/203+1024+0", "none"}) == 0;
}

TEST(ScreensX11, OnTwoMonitorsTheBarSpansThePrimaryOneOnly) {
    OwnDisplay display(2048, 768);
    ASSERT_TRUE(display.Ok());
    if (!SetMonitors(true)) GTEST_SKIP() << "no RandR 1.5 monitors here";
    Xcb x;
    {
        Shell shell;
        WriteHiveAt(shell, 0);
        ASSERT_TRUE(shell.Start());
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        ExpectBarOnTop(x, bar, QRect(0, 0, 1024, 25));
        // The other monitor becomes the primary one: the bar goes there.
        ASSERT_TRUE(SetMonitors(false));
        ExpectBarOnTop(x, bar, QRect(1024, 0, 1024, 25));
    }
    // Each monitor at its own scale: the left one, primary, at 2.
    ASSERT_TRUE(SetMonitors(true));
    Shell shell;
    WriteHiveAt(shell, 0);
    ASSERT_TRUE(shell.Start({{"QT_SCREEN_SCALE_FACTORS", "L=2;R=1"}}));
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ExpectBarOnTop(x, bar, QRect(0, 0, 1024, 50));
}

// ------------------------------------------------------------------ keys

xcb_window_t Menu(Xcb& x, Shell& shell) { return x.MappedForm(shell.Pid(), "MainMenu"); }

TEST(ScreensX11, AWindowManagersSuperBindingFiresWhileSuperAloneOpensTheMenu) {
    QTemporaryDir dir;
    const QString log = dir.filePath("binding.log");
    const QString rc = dir.filePath("rc.xml");
    {
        QFile f(rc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                "<keyboard><keybind key=\"W-y\"><action name=\"Execute\"><command>" ZEMBREL_RECORDER
                " " + QFile::encodeName(log) +
                "</command></action></keybind></keyboard>\n</openbox_config>\n");
    }
    OwnDisplay display(1024, 768, rc);
    ASSERT_TRUE(display.Ok());
    Xcb x;
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Window other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));

    Xdo({"key", "super+y"});
    EXPECT_TRUE(WaitFor([&] { return test::ReadRecords(log).size() == 1; })) << "the binding did not fire";
    EXPECT_FALSE(WaitFor([&] { return Menu(x, shell) != 0; }, 300)) << "Super with a key is not Super alone";
    EXPECT_EQ(x.ActiveWindow(), other.Id());

    Xdo({"key", "super"});
    EXPECT_TRUE(WaitFor([&] { return Menu(x, shell) != 0; }));
    Xdo({"key", "super"});
    EXPECT_TRUE(WaitFor([&] { return Menu(x, shell) == 0; }));
    // And once more with the menu closed: the window manager still has it.
    Xdo({"key", "super+y"});
    EXPECT_TRUE(WaitFor([&] { return test::ReadRecords(log).size() == 2; }));
}

// The modifiers in force now, from the server.
uint16_t ModifierState(Xcb& x) {
    auto* r = xcb_query_pointer_reply(x.Conn(), xcb_query_pointer(x.Conn(), x.Root()), nullptr);
    const uint16_t mask = r ? r->mask : 0;
    free(r);
    return mask;
}

TEST(ScreensX11, WithNumLockOnAnotherModifierTheMenuKeysStillWork) {
    OwnDisplay display(1024, 768);
    ASSERT_TRUE(display.Ok());
    Xcb x;
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Window other(400, 300, 300, 200);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == other.Id(); }));
    // The keyboard map changes while the shell runs: Num Lock moves to Mod3.
    ASSERT_EQ(x11::Run("xmodmap", {"-e", "clear mod2", "-e", "add mod3 = Num_Lock"}), 0);
    Xdo({"key", "Num_Lock"});
    ASSERT_TRUE(WaitFor([&] { return (ModifierState(x) & XCB_MOD_MASK_3) != 0; })) << "Num Lock is on";
    ASSERT_EQ(ModifierState(x) & XCB_MOD_MASK_2, 0);

    // The grabs follow the new map: Ctrl+Esc opens the menu, Escape closes it.
    bool opened = false;
    WaitFor([&] {
        Xdo({"key", "ctrl+Escape"});
        return opened = WaitFor([&] { return Menu(x, shell) != 0; }, 300);
    });
    EXPECT_TRUE(opened) << "Ctrl+Esc with Num Lock on Mod3";
    Xdo({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return Menu(x, shell) == 0; })) << "Escape with Num Lock on Mod3";
    Xdo({"key", "super"});
    EXPECT_TRUE(WaitFor([&] { return Menu(x, shell) != 0; }));
}

}  // namespace
}  // namespace zem::x11
