// The start menu on a real X server: real clicks and moves through xdotool,
// the menu windows' places, their type and their stacking.
#include "x11/X11Harness.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zem::x11 {
namespace {

QByteArray HiveWithPosition(int twips) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:" +
           QByteArray::number(twips, 16).rightJustified(8, '0') + "\n";
}

int Px(double twips) { return int(std::lround(twips / 15.0)); }

void Pointer(int x, int y) {
    ASSERT_EQ(Run("xdotool", {"mousemove", QString::number(x), QString::number(y)}), 0);
}
void ClickAt(int x, int y) {
    ASSERT_EQ(Run("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"}), 0);
}

// The child of the root that holds w (w itself when it is unmanaged).
xcb_window_t TopLevelOf(Xcb& x, xcb_window_t w) {
    for (;;) {
        auto* r = xcb_query_tree_reply(x.Conn(), xcb_query_tree(x.Conn(), w), nullptr);
        if (!r) return 0;
        const xcb_window_t parent = r->parent;
        free(r);
        if (parent == x.Root() || parent == 0) return w;
        w = parent;
    }
}

// Index in the root's stacking order, bottom first.
int StackIndex(Xcb& x, xcb_window_t w) {
    const xcb_window_t top = TopLevelOf(x, w);
    auto* r = xcb_query_tree_reply(x.Conn(), xcb_query_tree(x.Conn(), x.Root()), nullptr);
    if (!r) return -1;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    const int n = xcb_query_tree_children_length(r);
    const int at = int(std::find(kids, kids + n, top) - kids);
    free(r);
    return at < n ? at : -1;
}

class StartMenuX11 : public ::testing::Test {
protected:
    void StartAt(int barTop) {
        Pointer(1000, 740);
        shell.WriteHive(HiveWithPosition(barTop));
        ASSERT_TRUE(shell.Start());
        bar = x.FormWindow(shell.Pid(), "MainForm");
        ASSERT_NE(bar, 0u);
        barY = Px(barTop);
        ASSERT_TRUE(WaitFor([&] { return x.RootGeometry(bar).y() == barY; }, 3000));
    }
    // The start button, inside the bar's one-pixel border.
    void ClickStart() { ClickAt(1 + 24 + 30, barY + 1 + 11); }
    xcb_window_t WaitForWindow(const char* form) {
        xcb_window_t w = 0;
        WaitFor([&] { return (w = x.FormWindow(shell.Pid(), form)) != 0 && x.Viewable(w); }, 3000);
        return w;
    }
    bool WaitUnmapped(xcb_window_t w) {
        return WaitFor([&] { return !x.Viewable(w); }, 3000);
    }

    Shell shell;
    Xcb x;
    xcb_window_t bar = 0;
    int barY = 0;
};

TEST_F(StartMenuX11, ARealClickMapsTheMenuAtItsPlaceAndASecondUnmapsIt) {
    struct Case {
        int barTop, menuTop;
    } cases[] = {{0, 380}, {3001, -599}, {6000, 2400}};
    for (const Case& c : cases) {
        shell.Stop();
        StartAt(c.barTop);
        ClickStart();
        const xcb_window_t menu = WaitForWindow("MainMenu");
        ASSERT_NE(menu, 0u) << c.barTop;
        EXPECT_EQ(x.RootGeometry(menu), QRect(Px(20), Px(c.menuTop), 193, 241)) << c.barTop;
        // Borderless, unmanaged, above the bar, not in the task list.
        EXPECT_TRUE(x.OverrideRedirect(menu));
        EXPECT_EQ(TopLevelOf(x, menu), menu);
        EXPECT_GT(StackIndex(x, menu), StackIndex(x, bar));
        const auto types = x.AtomNames(menu, "_NET_WM_WINDOW_TYPE");
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
        const auto states = x.AtomNames(menu, "_NET_WM_STATE");
        EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"),
                  states.end());

        // A second click, well apart from the first so that it is no double
        // click, closes it.
        QThread::msleep(700);
        ClickStart();
        EXPECT_TRUE(WaitUnmapped(menu)) << c.barTop;
    }
}

TEST_F(StartMenuX11, RestingOnProgramsAndSettingsOpensTheSubmenusBesideThePanel) {
    struct Case {
        int barTop;
        int menuTop;                 // twips
        int progItemTop, setItemTop; // inside the menu, twips
        QPoint programs, settings;   // places in twips
    } cases[] = {
        {0, 380, 3000, 1800, {2550, 3370}, {2550, 2180}},
        {6000, 2400, 0, 1200, {2550, 6000 - 9240}, {2550, 6000 - 2515}},
    };
    for (const Case& c : cases) {
        shell.Stop();
        StartAt(c.barTop);
        ClickStart();
        const xcb_window_t menu = WaitForWindow("MainMenu");
        ASSERT_NE(menu, 0u);
        const int itemX = Px(20) + 24 + 80;

        Pointer(itemX, Px(c.menuTop) + Px(c.progItemTop) + 20);
        const xcb_window_t programs = WaitForWindow("ShortcutMain");
        ASSERT_NE(programs, 0u) << c.barTop;
        EXPECT_EQ(x.RootGeometry(programs),
                  QRect(Px(c.programs.x()), Px(c.programs.y()), 181, 417))
            << c.barTop;
        EXPECT_TRUE(x.OverrideRedirect(programs));

        Pointer(itemX, Px(c.menuTop) + Px(c.setItemTop) + 20);
        const xcb_window_t settings = WaitForWindow("SettingMain");
        ASSERT_NE(settings, 0u) << c.barTop;
        EXPECT_EQ(x.RootGeometry(settings),
                  QRect(Px(c.settings.x()), Px(c.settings.y()), 145, 49))
            << c.barTop;
        EXPECT_TRUE(x.OverrideRedirect(settings));
        EXPECT_TRUE(WaitUnmapped(programs)) << c.barTop;
        EXPECT_TRUE(x.Viewable(menu));

        // Resting on Help closes the submenu again; the panel stays.
        Pointer(itemX, Px(c.menuTop) + Px(c.barTop > 3000 ? 1800 : 1200) + 20);
        EXPECT_TRUE(WaitUnmapped(settings)) << c.barTop;
        EXPECT_TRUE(x.Viewable(menu));
    }
}

}  // namespace
}  // namespace zem::x11
