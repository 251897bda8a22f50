// The dialogs on a real X server: after a message box a dialog has the keys
// again, so Enter reaches its default button; each dialog's frame opens in
// the middle of the screen, at scale 1 and 2.
#include "x11/X11Harness.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zem::x11 {
namespace {

class DialogsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
        Xdo({"mousemove", "1000", "700"});
        // System Info names a program that is not there: its message shows.
        shell.WriteHive(
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
            "MSINFO32.EXE]\n@=\"/nonexistent/zembrel-msinfo32\"\n");
        ASSERT_TRUE(shell.Start());
        bar = x.FormWindow(shell.Pid(), "MainForm");
        ASSERT_NE(bar, 0u);
    }
    xcb_window_t WaitForForm(const char* form) {
        xcb_window_t w = 0;
        WaitFor([&] { return (w = x.MappedForm(shell.Pid(), form)) != 0; }, 3000);
        return w;
    }
    // The shell's active window that is none of the given ones.
    xcb_window_t ActiveOtherThan(std::initializer_list<xcb_window_t> known) {
        const xcb_window_t a = x.ActiveWindow();
        if (a == 0 || std::find(known.begin(), known.end(), a) != known.end()) return 0;
        const auto mine = x.WindowsOfPid(shell.Pid());
        return std::find(mine.begin(), mine.end(), a) != mine.end() ? a : 0;
    }

    Shell shell;
    Xcb x;
    xcb_window_t bar = 0;
};

TEST_F(DialogsX11, AfterTheSystemInfoMessageEnterReachesTheAboutBox) {
    ClickAt(1 + 24 + 30, 1 + 11);  // the start button
    ASSERT_NE(WaitForForm("MainMenu"), 0u);
    ClickAt(12, 120);  // the band with the name
    const xcb_window_t about = WaitForForm("About");
    ASSERT_NE(about, 0u);
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == about; })) << "the about box is active";

    const QRect a = x.RootGeometry(about);
    ClickAt(a.x() + (4440 + 1245 / 2) / 15, a.y() + (3075 + 345 / 2) / 15);  // System Info...
    xcb_window_t box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = ActiveOtherThan({about, bar})) != 0; }))
        << "the message box is active";
    Xdo({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return !x.Viewable(box); })) << "Enter closes the message";

    EXPECT_TRUE(WaitFor([&] { return x.ActiveWindow() == about; }, 3000))
        << "the about box has the focus again, active " << x.ActiveWindow();
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(shell.Pid(), "About"); }, 3000))
        << "Enter reaches the about box's OK";
}

// The frame of each centred dialog, its title bar included, sits in the
// middle of the screen within a pixel: on the suite's display at scale 1,
// and at scale 2 on a 2048 x 1536 screen of its own.
TEST(DialogsCentredX11, EachDialogsFrameIsInTheMiddleOfTheScreen) {
    struct Case {
        int scale, width, height;
    };
    for (const Case c : {Case{1, 1024, 768}, Case{2, 2048, 1536}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        OwnDisplay display(c.width, c.height);  // $DISPLAY names it: xdotool clicks there
        ASSERT_TRUE(display.Ok());
        Xcb x(display.Name());
        ASSERT_TRUE(x.Ok());
        const int k = c.scale;
        // How each dialog opens from the start menu, in pixels of scale 1.
        struct Opening {
            const char* form;
            QPoint rest;   // where the pointer rests first (a submenu), or none
            QPoint click;  // then clicks (relative to the submenu when it rests)
        };
        const Opening openings[] = {
            {"Shutdown", {}, {105, 45}},
            {"ZemSettings", {105, 165}, {60, 36}},
            {"About", {}, {12, 100}},
        };
        for (const Opening& o : openings) {
            SCOPED_TRACE(o.form);
            Shell shell;
            ASSERT_TRUE(shell.Start({{"DISPLAY", display.Name()}, {"QT_SCALE_FACTOR", QString::number(k)}}));
            const pid_t pid = shell.Pid();
            ClickAt(55 * k, 12 * k);
            ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
            QPoint at = o.click * k;
            if (!o.rest.isNull()) {
                Xdo({"mousemove", QString::number(o.rest.x() * k), QString::number(o.rest.y() * k)});
                xcb_window_t sub = 0;
                ASSERT_TRUE(WaitFor([&] { return (sub = x.MappedForm(pid, "SettingMain")) != 0; }));
                at += x.RootGeometry(sub).topLeft();
            }
            ClickAt(at.x(), at.y());
            xcb_window_t dialog = 0;
            ASSERT_TRUE(WaitFor([&] { return (dialog = x.MappedForm(pid, o.form)) != 0; }));
            auto offCentre = [&] {
                const QRect f = x.Frame(dialog);
                return std::max(std::abs(f.x() + f.width() / 2.0 - c.width / 2.0),
                                std::abs(f.y() + f.height() / 2.0 - c.height / 2.0));
            };
            // Framed and placed: the frame stays where it is.
            QRect frame;
            ASSERT_TRUE(WaitFor([&] {
                const QRect a = x.Frame(dialog);
                QThread::msleep(150);
                frame = x.Frame(dialog);
                return a == frame && !x.Cardinals(dialog, "_NET_FRAME_EXTENTS").empty();
            }));
            EXPECT_LE(offCentre(), 1.0) << "frame " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
            EXPECT_GT(frame.height(), x.RootGeometry(dialog).height()) << "a title bar";
        }
    }
}

}  // namespace
}  // namespace zem::x11
