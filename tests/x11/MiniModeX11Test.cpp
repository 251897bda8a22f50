// Mini mode on a real X server with a real window manager: a real double
// click collapses the bar to the managed mini window, a drag by its title bar
// and a click bring the bar back at the new height.
#include "x11/X11Harness.h"

#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zem::x11 {
namespace {

// Presses on the title bar, drags in steps and lets go: the frame's top
// ends at topPx.
void DragFrameTo(Xcb& x, xcb_window_t w, int topPx) {
    const QRect f = x.Frame(w);
    const int titleHeight = x.RootGeometry(w).y() - f.y();
    const int px = f.x() + f.width() / 2, py = f.y() + titleHeight / 2;
    const int endY = py + (topPx - f.y());
    QStringList args = {"mousemove", QString::number(px), QString::number(py), "mousedown", "1"};
    for (int i = 1; i <= 4; ++i)
        args << "sleep" << "0.05" << "mousemove" << QString::number(px)
             << QString::number(py + (endY - py) * i / 4);
    args << "sleep" << "0.1" << "mouseup" << "1";
    Xdo(args);
}

void MoveAway() { Xdo({"mousemove", "600", "700"}); }

// The six item pictures of the start menu, top to bottom, without the lines
// drawn over their edges.
std::vector<QImage> MenuItems(Xcb& x, xcb_window_t menu) {
    std::vector<QImage> out;
    for (int i = 0; i < 6; ++i) out.push_back(Grab(x, menu, QRect(26, i * 40 + 2, 164, 36)));
    return out;
}

class MiniModeX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
    }
    Xcb x;
};

TEST_F(MiniModeX11, CollapseDragAndRestoreMovesTheBarAndTheMenuOpensAboveIt) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();

    // The start menu below the bar, items in their design order.
    ClickAt(55, 12);
    xcb_window_t menu = 0;
    ASSERT_TRUE(WaitFor([&] { return (menu = x.MappedForm(pid, "MainMenu")) != 0; }));
    std::vector<QImage> design;
    ASSERT_TRUE(WaitFor([&] {
        design = MenuItems(x, menu);
        return design[0] != design[5] && design[1] != design[4] && design[2] != design[3];
    })) << "the six items look alike: nothing to compare";

    // A real double click on the empty part of the bar.
    ClickAt(950, 12, 2);
    xcb_window_t mini = 0;
    ASSERT_TRUE(WaitFor([&] { return (mini = x.MappedForm(pid, "MainMini")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainForm") && !x.MappedForm(pid, "MainMenu"); }))
        << "the bar and the menu are closed";
    ASSERT_TRUE(WaitFor([&] { return x.Frame(mini).topLeft() == QPoint(0, 0); }))
        << "frame at " << x.Frame(mini).x() << "," << x.Frame(mini).y();
    EXPECT_EQ(x.StringProperty(mini, "_NET_WM_NAME"), "Zembrel");
    EXPECT_FALSE(x.OverrideRedirect(mini)) << "a managed window";
    const QRect client = x.RootGeometry(mini);
    EXPECT_EQ(client.size(), QSize(48, 6));  // 720 x 90 twips
    EXPECT_GT(client.y() - x.Frame(mini).y(), x.Frame(mini).bottom() - client.bottom())
        << "a title bar above the client";

    // Dragged by its title bar to 400 px, then clicked.
    DragFrameTo(x, mini, 400);
    ASSERT_TRUE(WaitFor([&] { return x.Frame(mini).y() == 400; }))
        << "frame top " << x.Frame(mini).y();
    const QRect at = x.RootGeometry(mini);
    ClickAt(at.x() + 24, at.y() + 3);
    xcb_window_t bar = 0;
    ASSERT_TRUE(WaitFor([&] { return (bar = x.MappedForm(pid, "MainForm")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainMini"); }));
    // 6000 twips: the bar's outer top at 400 px, left edge at 0.
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).topLeft() == QPoint(0, 400); }))
        << x.RootGeometry(bar).x() << "," << x.RootGeometry(bar).y();

    // Above the bar now (6000 - 3600 twips), with the items reversed.
    ClickAt(55, 411);
    ASSERT_TRUE(WaitFor([&] { return (menu = x.MappedForm(pid, "MainMenu")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(menu).topLeft() == QPoint(1, 160); }))
        << x.RootGeometry(menu).x() << "," << x.RootGeometry(menu).y();
    std::vector<QImage> reversed;
    EXPECT_TRUE(WaitFor([&] {
        reversed = MenuItems(x, menu);
        for (int i = 0; i < 6; ++i)
            if (reversed[i] != design[5 - i]) return false;
        return true;
    })) << "the items are not in reverse order";
    EXPECT_TRUE(shell.Running());
}

TEST_F(MiniModeX11, DroppedAt3000TheBarComesBackAt3001WithTheStoredHoverSwitch) {
    Shell shell;
    // The bar at 1500 twips (100 px); the hover switch stored on.
    shell.WriteHive(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:000005dc\n"
        "\"StartEasy\"=dword:00000001\n");
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    xcb_window_t bar = x.MappedForm(pid, "MainForm");
    ASSERT_NE(bar, 0u);
    ASSERT_TRUE(WaitFor([&] { return x.RootGeometry(bar).y() == 100; }));
    const QRect easySwitch(9, 1, 17, 23);  // MMEasySwitch inside the bar's window

    // The switch as stored (on), then turned off by the user and never saved.
    MoveAway();
    QImage on;
    ASSERT_TRUE(WaitFor([&] {
        const QImage a = Grab(x, bar, easySwitch);
        QThread::msleep(100);
        on = Grab(x, bar, easySwitch);
        return !on.isNull() && a == on;
    }));
    ClickAt(17, 112);
    MoveAway();
    EXPECT_TRUE(WaitFor([&] { return Grab(x, bar, easySwitch) != on; })) << "the click unticks it";

    ClickAt(950, 112, 2);
    xcb_window_t mini = 0;
    ASSERT_TRUE(WaitFor([&] { return (mini = x.MappedForm(pid, "MainMini")) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return x.Frame(mini).topLeft() == QPoint(0, 100); }))
        << "frame at " << x.Frame(mini).x() << "," << x.Frame(mini).y();

    // 200 px is exactly 3000 twips.
    DragFrameTo(x, mini, 200);
    ASSERT_TRUE(WaitFor([&] { return x.Frame(mini).y() == 200; }))
        << "frame top " << x.Frame(mini).y();
    // Clicked at its left end, so that the bar comes back with the pointer
    // over no control of it.
    const QRect at = x.RootGeometry(mini);
    ClickAt(at.x() + 3, at.y() + 3);
    ASSERT_TRUE(WaitFor([&] { return (bar = x.MappedForm(pid, "MainForm")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).topLeft() == QPoint(0, 200); }));

    // The switch is back on, as stored.
    MoveAway();
    EXPECT_TRUE(WaitFor([&] { return Grab(x, bar, easySwitch) == on; }))
        << "the hover switch does not show the stored value";
    // Hovering over the start button opens the menu (the switch is on), and
    // it opens above the bar: 3001 - 3600 twips. At 3000 it would stay at
    // its load place below the bar (3380 twips, 225 px).
    Xdo({"mousemove", "55", "212"});
    xcb_window_t menu = 0;
    ASSERT_TRUE(WaitFor([&] { return (menu = x.MappedForm(pid, "MainMenu")) != 0; }))
        << "hovering opened no menu: the switch is not on";
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(menu).topLeft() == QPoint(1, -40); }))
        << x.RootGeometry(menu).x() << "," << x.RootGeometry(menu).y();
}

TEST_F(MiniModeX11, TheCloseBoxRestoresLikeAClick) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    ClickAt(950, 12, 2);
    xcb_window_t mini = 0;
    ASSERT_TRUE(WaitFor([&] { return (mini = x.MappedForm(pid, "MainMini")) != 0; }));
    DragFrameTo(x, mini, 300);
    ASSERT_TRUE(WaitFor([&] { return x.Frame(mini).y() == 300; }));
    // The close box at the right end of the title bar.
    const QRect f = x.Frame(mini);
    ClickAt(f.right() - 8, f.y() + (x.RootGeometry(mini).y() - f.y()) / 2);
    xcb_window_t bar = 0;
    ASSERT_TRUE(WaitFor([&] { return (bar = x.MappedForm(pid, "MainForm")) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).topLeft() == QPoint(0, 300); }));
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "MainMini"); }));
    EXPECT_TRUE(shell.Running());
}

}  // namespace
}  // namespace zem::x11
