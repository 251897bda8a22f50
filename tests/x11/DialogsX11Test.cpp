// The dialogs on a real X server: after a message box a dialog has the keys
// again, so Enter reaches its default button.
#include "x11/X11Harness.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace zem::x11
