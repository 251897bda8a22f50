// The bar on a real X server: its window type, place and size, and the
// hive it writes on a first start.
#include "x11/X11Harness.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zem::x11 {
namespace {

TEST(TaskbarX11, FirstStartIsADockAtTheTopLeftAndWritesDefaults) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Xcb x;
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    const auto types = x.AtomNames(bar, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_DOCK");
    const auto states = x.AtomNames(bar, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    const QRect g = x.RootGeometry(bar);
    EXPECT_EQ(g.x(), 0);
    EXPECT_EQ(g.y(), 0);
    // 23880 x 345 twips inside a one-pixel border.
    EXPECT_EQ(g.width(), 1592 + 2);
    EXPECT_EQ(g.height(), 23 + 2);

    QFile hive(shell.HivePath());
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QByteArray text = hive.readAll();
    EXPECT_TRUE(text.contains("\"Position\"=dword:00000000")) << text.constData();
    EXPECT_TRUE(text.contains("\"StartEasy\"=dword:00000000")) << text.constData();
    EXPECT_EQ(hive.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                    QFile::WriteOther),
              QFile::Permissions());
}

TEST(TaskbarX11, StoredPositionPlacesTheBar) {
    struct Case {
        const char* hive;
        int y;
    } cases[] = {
        {"\"Position\"=dword:00000bb9", 200},  // 3001 twips
        {"\"Position\"=\"abc\"", 0},           // not a number: stays at the top
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.WriteHive(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n") + c.hive +
                        "\n");
        ASSERT_TRUE(shell.Start()) << c.hive;
        Xcb x;
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).y() == c.y; }, 3000))
            << c.hive << " y=" << x.RootGeometry(bar).y();
        EXPECT_EQ(x.RootGeometry(bar).x(), 0);
        shell.Stop();
        QFile hive(shell.HivePath());
        ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
        const QByteArray text = hive.readAll();
        // The text stays as it was: nothing is written over it.
        EXPECT_TRUE(text.contains(c.hive)) << text.constData();
    }
}

}  // namespace
}  // namespace zem::x11
