// The pure parts of the shell's desktop integration: the bar's strut, the
// Super key alone, and the session's requests reaching the forms.
#include "app/SessionLink.h"
#include "fakes/FakePlatform.h"
#include "platform/linux/KeyGrab.h"
#include "platform/linux/PrimaryScreen.h"
#include "platform/linux/Struts.h"
#include "app/STARTUP.h"
#include "startmenu/MainMenu.h"
#include "startmenu/ShortcutMain.h"
#include "taskbar/Collapse.h"
#include "taskbar/MainForm.h"
#include "taskbar/MainMini.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace zem::test {
namespace {

// Checks the shell's desktop integration on tables and fakes. Tables drive the functions that
// compute struts, lock modifiers and monitor matches, and the key state kept by SuperAlone. The
// Session fixture runs the real forms on a fake shell: its tests call the functions in
// SessionEvents as the platform would and look at what the forms then show. The last tests put
// ScreenWindows over a fake window system and follow coordinates and calls through it in both
// directions.
TEST(BarStrut, Table) {
    const QRect monitor(0, 0, 1024, 768), root = monitor;
    using S = StrutPartial;
    const struct {
        const char* name;
        // The bar is cut to its monitor before anything is reserved: 1594 px of width on a 1024 px
        // screen ends at 1023, the last pixel and not the width, and y -5 with height 25 leaves
        // 20. A monitor's edge counts only where it is also the root's edge, so a bar at the foot
        // of a 1024 px high monitor in a 1080 px high root gets no strut.
        QRect bar, monitor, root;
        // Twelve numbers as in _NET_WM_STRUT_PARTIAL: the left, right, top and bottom depths, then
        // a start and end for each in the same order. The gap to the edge must be smaller than the
        // bar's height, so 24 px qualifies for a 25 px bar and 25 does not. When both edges
        // qualify the nearer wins: y 300 with height 460 leaves 8 px below, giving 768 - 300 =
        // 468. Equal gaps of 154 px go to the top.
        std::optional<S> strut;
    } cases[] = {
        {"top, wider than the screen", {0, 0, 1594, 25}, monitor, root,
         S{0, 0, 25, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        {"bottom", {0, 743, 1594, 25}, monitor, root, S{0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0, 1023}},
        {"partly above the top", {0, -5, 1594, 25}, monitor, root,
         S{0, 0, 20, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        {"partly below the bottom", {0, 750, 1594, 25}, monitor, root,
         S{0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0, 1023}},
        {"narrower than the screen", {0, 0, 600, 25}, monitor, root,
         S{0, 0, 25, 0, 0, 0, 0, 0, 0, 599, 0, 0}},
        {"mid-screen", {0, 200, 1594, 25}, monitor, root, std::nullopt},
        // Closer to an edge than its height: reserved from the edge through
        // its far side.
        {"3 px above the bottom edge", {0, 740, 1024, 25}, monitor, root,
         S{0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 1023}},
        {"1 px below the top edge", {0, 1, 1024, 25}, monitor, root,
         S{0, 0, 26, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        {"24 px below the top edge", {0, 24, 1024, 25}, monitor, root,
         S{0, 0, 49, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        {"its height below the top edge", {0, 25, 1024, 25}, monitor, root, std::nullopt},
        {"its height above the bottom edge", {0, 718, 1024, 25}, monitor, root, std::nullopt},
        {"a tall bar nearer the bottom", {0, 300, 1024, 460}, monitor, root,
         S{0, 0, 0, 468, 0, 0, 0, 0, 0, 0, 0, 1023}},
        {"a tall bar as near both", {0, 154, 1024, 460}, monitor, root,
         S{0, 0, 614, 0, 0, 0, 0, 0, 0, 1023, 0, 0}},
        {"off the screen", {0, 800, 1594, 25}, monitor, root, std::nullopt},
        // At scale 2 the bar is 50 root pixels tall on a 2048 px screen.
        {"scale 2, top", {0, 0, 2048, 50}, {0, 0, 2048, 1536}, {0, 0, 2048, 1536},
         S{0, 0, 50, 0, 0, 0, 0, 0, 0, 2047, 0, 0}},
        // The primary monitor to the right of a wider one: x in root pixels.
        {"right monitor, top", {1920, 0, 1594, 25}, {1920, 0, 1280, 1024}, {0, 0, 3200, 1080},
         S{0, 0, 25, 0, 0, 0, 0, 0, 1920, 1920 + 1279, 0, 0}},
        // Its bottom is not the X screen's: a strut would cover the other one.
        {"right monitor, 2 px above the bottom", {1920, 997, 1280, 25}, {1920, 0, 1280, 1024},
         {0, 0, 3200, 1024}, S{0, 0, 0, 27, 0, 0, 0, 0, 0, 0, 1920, 1920 + 1279}},
        {"right monitor, bottom", {1920, 999, 1594, 25}, {1920, 0, 1280, 1024}, {0, 0, 3200, 1080},
         std::nullopt},
        {"lower monitor, top", {0, 1080, 1594, 25}, {0, 1080, 1024, 768}, {0, 0, 1920, 1848},
         std::nullopt},
        {"lower monitor, bottom", {0, 1823, 1594, 25}, {0, 1080, 1024, 768}, {0, 0, 1920, 1848},
         S{0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0, 1023}},
    };
    for (const auto& c : cases) EXPECT_EQ(BarStrut(c.bar, c.monitor, c.root), c.strut) << c.name;
}

// 'S' is the Super key, 'x' another one; + press, - release, with times.
TEST(SuperAlone, Table) {
    struct Key {
        char key;
        char edge;
        std::uint32_t time;
    };
    const struct {
        const char* name;
        // A key pressed before Super does not spoil the tap, even if it is let go during it. A key
        // pressed while Super is down does, and the auto-repeat of Super must not wipe that out.
        std::vector<Key> keys;
        int opens;
    } cases[] = {
        {"tap", {{'S', '+', 1}, {'S', '-', 2}}, 1},
        {"two taps", {{'S', '+', 1}, {'S', '-', 2}, {'S', '+', 3}, {'S', '-', 4}}, 2},
        {"with another key", {{'S', '+', 1}, {'x', '+', 2}, {'x', '-', 3}, {'S', '-', 4}}, 0},
        {"held, auto-repeat", {{'S', '+', 1}, {'S', '-', 9}, {'S', '+', 9}, {'S', '-', 12},
                               {'S', '+', 12}, {'S', '-', 20}}, 1},
        {"held with a key, auto-repeat", {{'S', '+', 1}, {'x', '+', 2}, {'S', '-', 9}, {'S', '+', 9},
                                          {'x', '-', 10}, {'S', '-', 20}}, 0},
        {"another key before", {{'x', '+', 1}, {'S', '+', 2}, {'x', '-', 3}, {'S', '-', 4}}, 1},
        // Raw key events repeat presses without releases.
        {"with a key, repeated presses", {{'S', '+', 1}, {'x', '+', 2}, {'S', '+', 3}, {'S', '+', 4},
                                          {'x', '-', 5}, {'S', '-', 6}}, 0},
        {"held, repeated presses", {{'S', '+', 1}, {'S', '+', 5}, {'S', '+', 6}, {'S', '-', 7}}, 1},
        {"a release without its press", {{'S', '-', 5}}, 0},
        {"other keys only", {{'x', '+', 1}, {'x', '-', 2}}, 0},
    };
    for (const auto& c : cases) {
        SuperAlone s;
        int opens = 0;
        for (const Key& k : c.keys) {
            if (k.edge == '+') s.Press(k.key == 'S', k.time);
            else s.Release(k.key == 'S', k.time);
            // The release is decided once the events that came with it
            // have been seen: a repeat press has the release's time.
            const bool pairFollows = &k != &c.keys.back() && (&k + 1)->time == k.time;
            // In the plain auto-repeat case the release at 9 is followed by a press at 9, so it is
            // not settled yet, and the press then cancels it; only the release at 20 opens the
            // menu. The check for the last key comes first above, which keeps &k + 1 inside the
            // vector.
            if (!pairFollows && s.Settle()) ++opens;
        }
        EXPECT_EQ(opens, c.opens) << c.name;
    }
}

// Which modifiers are Num Lock and Scroll Lock, from the modifier map (two
// keycodes per modifier here); every combination of the locks, each once.
TEST(LockModifiers, Table) {
    const std::vector<std::uint8_t> num{77}, scroll{78};
    const struct {
        const char* name;
        // Eight modifiers from Shift to Mod5, two keycodes each, with 0 for an unused slot. In the
        // first case 77 is at index 8, and 8 / 2 = 4 is Mod2; in the second 78 is at index 14,
        // which is Mod5. The short map ends inside the second modifier, so a search has to go by
        // the vector's size.
        std::vector<std::uint8_t> map;
        LockMasks masks;
        // Compared in order as well as in content. Caps Lock is in each list, so there are 2, 4 or
        // 8 combinations for none, one or two further locks.
        std::vector<std::uint16_t> combos;
    } cases[] = {
        {"Num Lock on Mod2", {50, 62, 66, 0, 37, 105, 64, 0, 77, 0, 0, 0, 0, 0, 0, 0},
         {XCB_MOD_MASK_2, 0}, {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}},
        {"Num Lock on Mod3, Scroll Lock on Mod5",
         {50, 62, 66, 0, 37, 105, 64, 0, 0, 0, 0, 77, 0, 0, 78, 0},
         {XCB_MOD_MASK_3, XCB_MOD_MASK_5},
         {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_3, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_3, XCB_MOD_MASK_5,
          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_5, XCB_MOD_MASK_3 | XCB_MOD_MASK_5,
          XCB_MOD_MASK_LOCK | XCB_MOD_MASK_3 | XCB_MOD_MASK_5}},
        {"no Num Lock", {50, 62, 66, 0, 37, 105, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0},
         {0, XCB_MOD_MASK_LOCK}},
        {"Num Lock put on Shift counts not", {77, 0, 66, 0, 37, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0},
         {0, XCB_MOD_MASK_LOCK}},
        {"a short map", {50, 62, 66}, {0, 0}, {0, XCB_MOD_MASK_LOCK}},
    };
    for (const auto& c : cases) {
        const LockMasks m = FindLockMasks(c.map, 2, num, scroll);
        EXPECT_EQ(m.numLock, c.masks.numLock) << c.name;
        EXPECT_EQ(m.scrollLock, c.masks.scrollLock) << c.name;
        EXPECT_EQ(LockCombinations(m), c.combos) << c.name;
    }
}

// Runs the forms with a session whose requests the tests make by hand. The platform gets its
// pointer to events before LinkSession, after which the tests expect the callbacks to be set.
// Declaring events before shell means shell, which holds that pointer, is destroyed first.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        shell.platform.session = &events;
        LinkSession(shell.forms);
        shell.forms.Get<STARTUP>();
        bar = &shell.forms.Get<MainForm>();
    }
    void TearDown() override { shell.Settle(); }
    bool MenuShown() { return shell.forms.Get<MainMenu>().Visible(); }
    SessionEvents events;
    FakeShell shell;
    // Good only while MainForm is loaded; the mini mode test, which has it unloaded, does not use
    // it.
    MainForm* bar = nullptr;
};

// Three presses in a row: open, close, then open through the hover switch, each starting from the
// state the last one left.
TEST_F(Session, TheStartMenuKeyOpensAndClosesTheMenuAsTheStartButtonDoes) {
    ASSERT_TRUE(events.startMenuKey);
    events.startMenuKey();
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(bar->StartButCheck.Value(), 1);
    EXPECT_EQ(shell.forms.Get<MainMenu>().Top(), 380.f);
    EXPECT_EQ(shell.windows.focusTaken, 1) << "the menu takes the keyboard focus";
    shell.forms.Get<ShortcutMain>().Show();
    events.startMenuKey();
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(shell.forms.Get<ShortcutMain>().Visible());
    EXPECT_EQ(bar->StartButCheck.Value(), 0);
    // With the hover switch on, the key opens it as hovering does.
    bar->MMEasySwitch.SetValue(1);
    events.startMenuKey();
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(bar->MMEasySwitch.Value(), 2);
}

TEST_F(Session, EscapeAndAnotherProgramsWindowCloseTheMenus) {
    // Both requests must have the same effect, and the second round relies on the first having
    // closed everything. The focus count stays 0 because the menu is opened directly and not
    // through startMenuKey.
    for (auto* request : {&events.escape, &events.otherWindowActive}) {
        ASSERT_TRUE(*request);
        bar->OpenStartMenu();
        EXPECT_EQ(shell.windows.focusTaken, 0) << "only a menu opened by a key takes it";
        shell.forms.Get<MainMenu>().ShortCutShow.SetValue(1);
        shell.forms.Get<ShortcutMain>().Show();
        (*request)();
        EXPECT_FALSE(MenuShown());
        EXPECT_FALSE(shell.forms.Get<ShortcutMain>().Visible());
        EXPECT_EQ(bar->StartButCheck.Value(), 0);
        EXPECT_EQ(shell.forms.Get<MainMenu>().ShortCutShow.Value(), 0);
    }
}

TEST_F(Session, InMiniModeNothingHappensAndNoBarIsCreated) {
    shell.forms.Dispatch([&] { CollapseShell(shell.forms, CollapseFrom::Bar); });
    shell.Settle();
    ASSERT_FALSE(shell.forms.IsLoaded<MainForm>());
    ASSERT_TRUE(shell.forms.IsLoaded<MainMini>());
    events.startMenuKey();
    events.escape();
    events.otherWindowActive();
    // Asks IsLoaded and not MenuShown, because MenuShown goes through Get, the call SetUp uses to
    // bring forms up.
    EXPECT_FALSE(shell.forms.IsLoaded<MainForm>());
    EXPECT_FALSE(shell.forms.IsLoaded<MainMenu>());
    EXPECT_TRUE(shell.forms.Get<MainMini>().Visible());
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// Qt's screen at a scale: its corner stays where the server has it, its
// size is divided by the ratio. The monitor it stands for, in root pixels.
TEST(MatchMonitor, Table) {
    // The third monitor shares its corner with the first but is twice as wide, so the corner alone
    // cannot decide: 512x384 at ratio 2 is 1024x768, which fits the first.
    const std::vector<Monitor> two{{{0, 0, 1024, 768}, false}, {{1024, 0, 1024, 768}, true},
                                   {{0, 0, 2048, 768}, false}};
    const struct {
        const char* name;
        std::vector<Monitor> monitors;
        // At 1.25 the exact size is 819.2 by 614.4, held as 819 by 614. Scaled back that is
        // 1023.75 by 767.5, and the answer must still be 1024 by 768.
        QRect logical;
        double ratio;
        QRect root;
    } cases[] = {
        {"scale 2, right", two, {1024, 0, 512, 384}, 2, {1024, 0, 1024, 768}},
        {"scale 2, left: not the whole screen at the same corner", two, {0, 0, 512, 384}, 2,
         {0, 0, 1024, 768}},
        {"scale 1.25 rounds the logical size", {{{0, 0, 1024, 768}, true}}, {0, 0, 819, 614}, 1.25,
         {0, 0, 1024, 768}},
        {"primary among equals", {{{0, 0, 800, 600}, false}, {{0, 0, 800, 600}, true}},
         {0, 0, 800, 600}, 1, {0, 0, 800, 600}},
        {"none listed: scaled back", {}, {0, 0, 1024, 768}, 2, {0, 0, 2048, 1536}},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchMonitor(c.monitors, c.logical, c.ratio), c.root) << c.name;
}

// The keeper's pixels are the forms' logical ones from the monitor's corner;
// the window system's are root pixels.
TEST(ScreenWindows, TurnsRootPixelsIntoTheScreensLogicalOnes) {
    FakeWindows x11;
    x11.foreground = 42;
    // Less the corner at x 1024 and halved, left 1124 becomes 50 and right 1724 becomes 350;
    // bottom 851 gives 425.5, expected as 426.
    x11.left = 1124, x11.top = 50, x11.right = 1724, x11.bottom = 851;
    ScreenWindows w(x11, [] { return ScreenScale{{1024, 0}, 2}; });
    int l, t, r, b;
    ASSERT_TRUE(w.WindowRect(42, &l, &t, &r, &b));
    EXPECT_EQ(QRect(QPoint(l, t), QPoint(r, b)), QRect(QPoint(50, 25), QPoint(350, 426)));
    // The way back: x is 50 * 2 + 1024 = 1124, while a size is only scaled, 300 * 2 = 600, without
    // the corner.
    w.SetWindowPos(42, 0, 50, 25, 300, 400, 0);
    ASSERT_EQ(x11.placements.size(), 1u);
    EXPECT_EQ(x11.placements[0].x, 1124);
    EXPECT_EQ(x11.placements[0].y, 50);
    EXPECT_EQ(x11.placements[0].cx, 600);
    EXPECT_EQ(x11.placements[0].cy, 800);
}

// The primary monitor's view of the windows passes every operation on.
TEST(ScreenWindows, PassesEverythingOn) {
    // Calls changed at once, so the counter in the test shows that the callback given to
    // ScreenWindows arrives here.
    struct Watched : FakeWindows {
        int watches = 0;
        std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override {
            ++watches;
            changed();
            return std::make_unique<ChangeWatch>();
        }
    } x11;
    x11.foreground = 42;
    x11.left = 10, x11.top = 20, x11.right = 110, x11.bottom = 220;
    ScreenWindows w(x11);
    int changes = 0;
    EXPECT_NE(w.WatchChanges([&] { ++changes; }), nullptr);
    EXPECT_EQ(x11.watches, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(w.ForegroundWindow(), 42u);
    int l, t, r, b;
    ASSERT_TRUE(w.WindowRect(42, &l, &t, &r, &b));
    // The offscreen primary screen sits at the origin: nothing to shift.
    EXPECT_EQ(QRect(QPoint(l, t), QPoint(r, b)), QRect(QPoint(10, 20), QPoint(110, 220)));
    w.SetWindowPos(42, 1, 5, 6, 7, 8, 0x10);
    ASSERT_EQ(x11.placements.size(), 1u);
    EXPECT_EQ(x11.placements[0].x, 5);
    EXPECT_EQ(x11.placements[0].y, 6);
    EXPECT_EQ(x11.placements[0].flags, 0x10u);
    w.TakeFocus(nullptr);
    w.ReturnFocus(nullptr);
    EXPECT_EQ(x11.focusTaken, 1);
    EXPECT_EQ(x11.focusReturned, 1);
}

}  // namespace
}  // namespace zem::test
