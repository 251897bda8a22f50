// The session ending from outside (SIGTERM, SIGHUP, the display closing):
// the switches changed in the session are stored, and the program ends as
// its own ways out end it.
#include "x11/X11Harness.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace zem::x11 {
namespace {

QByteArray Hive(const Shell& shell) {
    QFile f(shell.HivePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kEasyOn =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"StartEasy\"=dword:00000001\n";

// Clicks the hover switch (on at the start) and waits until it shows off.
void ClickHoverSwitch(Xcb& x, xcb_window_t bar) {
    const QRect easySwitch(9, 1, 17, 23);  // MMEasySwitch inside the bar's window
    Xdo({"mousemove", "1000", "700"});
    QImage on;
    ASSERT_TRUE(WaitFor([&] {
        const QImage a = Grab(x, bar, easySwitch);
        QThread::msleep(100);
        on = Grab(x, bar, easySwitch);
        return !on.isNull() && a == on;
    }));
    const QRect g = x.RootGeometry(bar);
    ClickAt(g.x() + 17, g.y() + 12);
    Xdo({"mousemove", "1000", "700"});
    ASSERT_TRUE(WaitFor([&] { return Grab(x, bar, easySwitch) != on; })) << "the click unticks it";
}

TEST(SessionX11, ASignalAfterASwitchClickStoresItAndEndsTheShell) {
    Xcb x;
    if (!x.Ok()) GTEST_SKIP() << "no X server";
    for (int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGHUP");
        Shell shell;
        shell.WriteHive(kEasyOn);
        ASSERT_TRUE(shell.Start());
        const xcb_window_t bar = x.MappedForm(shell.Pid(), "MainForm");
        ASSERT_NE(bar, 0u);
        ClickHoverSwitch(x, bar);
        ASSERT_FALSE(Hive(shell).contains("\"Autorun\"")) << "nothing stored before the end";
        kill(shell.Pid(), signo);
        int status = 0;
        ASSERT_TRUE(shell.WaitExit(5000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QByteArray hive = Hive(shell);
        EXPECT_TRUE(hive.contains("\"StartEasy\"=dword:00000000")) << hive.constData();
        EXPECT_TRUE(hive.contains("\"Autorun\"=dword:00000000")) << hive.constData();
        EXPECT_TRUE(hive.contains("\"Position\"=dword:00000000")) << hive.constData();
    }
}

// The X server going away ends the shell the same way.
TEST(SessionX11, TheDisplayClosingStoresTheSwitches) {
    OwnDisplay display;
    ASSERT_TRUE(display.Start(1024, 768));
    Xcb x(display.Name());
    ASSERT_TRUE(x.Ok());
    Shell shell;
    shell.WriteHive(kEasyOn);
    ASSERT_TRUE(shell.Start({{"DISPLAY", display.Name()}}));
    const xcb_window_t bar = x.MappedForm(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    // xdotool clicks on $DISPLAY: here, this display.
    const QString before = qEnvironmentVariable("DISPLAY");
    qputenv("DISPLAY", display.Name().toLocal8Bit());
    ClickHoverSwitch(x, bar);
    qputenv("DISPLAY", before.toLocal8Bit());
    display.Stop();
    int status = 0;
    ASSERT_TRUE(shell.WaitExit(5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const QByteArray hive = Hive(shell);
    EXPECT_TRUE(hive.contains("\"StartEasy\"=dword:00000000")) << hive.constData();
}

}  // namespace
}  // namespace zem::x11
