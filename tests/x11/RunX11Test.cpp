// The run dialog on a real X server: opened from the start menu below the
// bar, typed into with real keys, and its autorun choice stored when mini
// mode unloads it.
#include "x11/X11Harness.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace zem::x11 {
namespace {

QByteArray Hive(const Shell& shell) {
    QFile f(shell.HivePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Start button, then the Run item (the second of the menu below the bar).
xcb_window_t OpenRunDialog(Xcb& x, pid_t pid) {
    ClickAt(55, 12);
    if (!WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; })) return 0;
    ClickAt(110, 85);
    xcb_window_t run = 0;
    WaitFor([&] { return (run = x.MappedForm(pid, "Run")) != 0; });
    return run;
}

class RunX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
    }
    Xcb x;
};

TEST_F(RunX11, TypingGoesToTheBoxAndEnterRunsAndClosesOrKeepsTheDialog) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    xcb_window_t run = OpenRunDialog(x, pid);
    ASSERT_NE(run, 0u);
    // Left 0, top 380 twips below the bar: the frame's corner at (0, 25).
    const QRect client = x.RootGeometry(run);
    const auto e = x.Cardinals(run, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(QPoint(client.x() - int(e[0]), client.y() - int(e[2])), QPoint(0, 25));
    EXPECT_EQ(client.size(), QSize(310, 73));  // 4650 x 1095 twips
    EXPECT_EQ(x.StringProperty(run, "_NET_WM_NAME"), "Run...");
    const auto states = x.AtomNames(run, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // Nothing startable: the dialog stays (the keys reach the box without a
    // click, so it has the focus).
    Xdo({"mousemove", "600", "700", "type", "--delay", "30", "zz-no-such-program"});
    Xdo({"key", "Return"});
    QThread::msleep(500);
    EXPECT_NE(x.MappedForm(pid, "Run"), 0u);
    // A click empties the box; a startable program then closes the dialog.
    ClickAt(client.x() + 100, client.y() + 52);
    Xdo({"type", "--delay", "30", "true"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "Run"); })) << "the dialog stays open";
    EXPECT_TRUE(Hive(shell).contains("\"Autorun\"=dword:00000000")) << Hive(shell).constData();
    EXPECT_TRUE(shell.Running());
}

TEST_F(RunX11, MiniModeUnloadsTheDialogWhichStoresItsChoice) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    xcb_window_t run = OpenRunDialog(x, pid);
    ASSERT_NE(run, 0u);
    const QRect client = x.RootGeometry(run);
    ClickAt(client.x() + 296, client.y() + 52);  // AutorunCheck
    EXPECT_FALSE(Hive(shell).contains("\"Autorun\"=dword:00000001")) << "stored before closing";

    ClickAt(950, 12, 2);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMini") != 0; }));
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "Run"); }));
    EXPECT_TRUE(WaitFor([&] { return Hive(shell).contains("\"Autorun\"=dword:00000001"); }))
        << Hive(shell).constData();
}

}  // namespace
}  // namespace zem::x11
