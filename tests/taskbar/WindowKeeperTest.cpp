// The window keeper: the tick's decision as a table, and the switch and its
// timer on the real bar with the fake windows.
#include "taskbar/KeeperDecision.h"

#include "platform/Rounding.h"

#include "startmenu/MainMenu.h"
#include "fakes/BarHarness.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

namespace zem {

// Used by gtest to print a placement when a comparison fails. The flags are written in hex, and
// std::dec then puts the stream back to decimal, as the base set by std::hex would otherwise stick
// to later numbers in the same message.
std::ostream& operator<<(std::ostream& os, const KeeperPlacement& p) {
    return os << "{window " << p.window << ", after " << p.insertAfter << ", " << p.x << ","
              << p.y << " " << p.cx << "x" << p.cy << ", flags 0x" << std::hex << p.flags
              << std::dec << "}";
}

namespace test {
namespace {

constexpr std::uintptr_t kBar = 0xBA2;
constexpr std::uintptr_t kWin = 0x100;

// The result is empty when the rounded value does not fit 32 bits or the input is not finite.
// Rounding comes before the range check: 2147483647.4 rounds down to the largest value and fits,
// while 2147483647.5 is a tie whose even neighbour is 2147483648, one too many. At the lower end
// the tie -2147483648.5 goes to -2147483648, which still fits.
TEST(RoundHalfEven, HalfwayGoesToTheEvenNeighbour) {
    const std::optional<std::int32_t> none;
    struct Case {
        double in;
        std::optional<std::int32_t> out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {-0.5, 0},  {-1.5, -2}, {26.33, 26},
                 {26.5, 26}, {27.5, 28}, {376.5, 376}, {0.49, 0}, {0.51, 1},  {-2.51, -3},
                 {2147483647.4, 2147483647}, {-2147483648.5, -2147483648}, {2147483647.5, none},
                 {std::nan(""), none}, {std::numeric_limits<double>::infinity(), none}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// One row of the table. The screen fields come last and have defaults, so a row names them only
// when its screen differs; a row that changes tppY must also spell out the three before it.
struct DecisionCase {
    const char* name;
    // The bar's top in twips, while the window's edges below are in pixels.
    double T;
    std::uintptr_t foreground;
    int left, top, right, bottom;
    bool zoomed;
    // Empty when the tick must leave the window alone.
    std::optional<KeeperPlacement> want;
    // The screen: 800 x 600 pixels at 15 twips per pixel unless given.
    double widthTw = 12000, heightTw = 9000, tppX = 15, tppY = 15;
};

// A move carries no size: cx and cy are 0 and the flags are 0x11, against 0x10 for the frame,
// which does set one.
KeeperPlacement Move(int x, int y) { return {kWin, kInsertTop, x, y, 0, 0, 0x11}; }
// The frame's corner is fixed at 1,26; only its size follows the screen. In the rows below it is
// the screen's width less 1 and its height less 26, so 800 x 600 gives 799 x 574, and 800.5 x
// 600.5 gives 799.5 and 574.5, which round to the even 800 and 574.
KeeperPlacement Frame(int cx, int cy) { return {kWin, kInsertBottom, 1, 26, cx, cy, 0x10}; }

// Checks the pure decision without a bar, a timer or windows. Rows sit in pairs on either side of
// a limit, so a changed comparison, such as < turned into <=, fails at the row on the limit
// itself.
TEST(KeeperDecision, EveryRuleAndEdge) {
    const std::optional<KeeperPlacement> none;
    // With T below 3000 the line is (T + 380) / tppY, and a window whose top is above it moves
    // down to it. With T above 3000 a window is moved when its bottom is past the test line, and
    // its new top is T / tppY less its own height: for 400..600 and T = 8655 that is 577 - 200 =
    // 377. The height is kept, so a window taller than the bar's top ends at a negative y.
    const DecisionCase cases[] = {
        // The bar itself, or no window, in front.
        {"bar in front, top bar", 15, kBar, 0, 0, 100, 10, false, none},
        {"bar in front, bottom bar", 8655, kBar, 0, 500, 100, 700, false, none},
        {"bar in front, maximised and wider", 15, kBar, -4, -4, 804, 604, true, none},
        {"no foreground window, top bar", 15, 0, 0, 0, 0, 0, false, none},
        {"no foreground window, bottom bar", 8655, 0, 0, 0, 0, 0, false, none},

        // Bar at the top, T = 15: the line is 395 / 15 = 26.33 px.
        {"top bar, top at 10", 15, kWin, 100, 10, 400, 210, false, Move(100, 26)},
        {"top bar, top at 26 (above 26.33)", 15, kWin, 100, 26, 400, 226, false, Move(100, 26)},
        {"top bar, top at 27", 15, kWin, 100, 27, 400, 227, false, none},
        {"top bar, top at -50, x kept", 15, kWin, -30, -50, 300, 100, false, Move(-30, 26)},
        {"top bar T=0: line 25.33", 0, kWin, 0, 25, 300, 100, false, Move(0, 25)},
        {"top bar T=0: top 26 is below", 0, kWin, 0, 26, 300, 100, false, none},
        {"top bar T=2999: line 225.27", 2999, kWin, 5, 225, 300, 400, false, Move(5, 225)},
        {"top bar T=2999: top 226", 2999, kWin, 5, 226, 300, 400, false, none},
        {"top bar T=10: line 26 exactly, top 26 stays", 10, kWin, 100, 26, 400, 226, false, none},
        {"top bar T=10: top 25 to 26", 10, kWin, 100, 25, 400, 225, false, Move(100, 26)},

        // Bar at the bottom, T = 8655 (577 px): the test line is 578 px.
        {"bottom bar, bottom at 578 stays", 8655, kWin, 100, 378, 400, 578, false, none},
        {"bottom bar, bottom at 577 stays", 8655, kWin, 100, 377, 400, 577, false, none},
        {"bottom bar, 400..600 to 377", 8655, kWin, 100, 400, 400, 600, false, Move(100, 377)},
        {"bottom bar, bottom at 579", 8655, kWin, 7, 379, 400, 579, false, Move(7, 377)},
        {"bottom bar, taller than the bar's top", 8655, kWin, 0, 100, 300, 800, false,
         Move(0, -123)},
        {"bottom bar T=8660: line 578.33, bottom 578", 8660, kWin, 0, 378, 300, 578, false, none},
        {"bottom bar T=8660: bottom 579 to 377.33", 8660, kWin, 0, 379, 300, 579, false,
         Move(0, 377)},
        {"bottom bar T=3001: y 200.07 - 300 + 100", 3001, kWin, 0, 100, 300, 300, false,
         Move(0, 0)},

        // T exactly 3000: neither rule.
        {"T=3000, window on the bar", 3000, kWin, 0, 0, 300, 600, false, none},
        {"T=3000, maximised as wide", 3000, kWin, 0, 0, 800, 600, true, none},

        // At least as wide as the screen and not maximised: never moved.
        {"as wide, not maximised, top bar", 15, kWin, 0, 0, 800, 600, false, none},
        {"as wide, not maximised, bottom bar", 8655, kWin, 0, 0, 800, 600, false, none},
        {"wider, not maximised, top bar", 15, kWin, -4, 0, 804, 600, false, none},
        {"wider, not maximised, bottom bar", 8655, kWin, -4, 0, 804, 600, false, none},

        // Maximised and exactly as wide: moved by the bar's rule, not resized.
        {"maximised as wide, top bar", 15, kWin, 0, 0, 800, 600, true, Move(0, 26)},
        {"maximised as wide, bottom bar", 8655, kWin, 0, 0, 800, 600, true, Move(0, -23)},
        {"maximised narrower, top bar", 15, kWin, 0, 0, 500, 600, true, Move(0, 26)},

        // Maximised and wider (808 px): the fixed frame, sent to the bottom,
        // wherever the bar is.
        {"maximised 808 wide, top bar", 15, kWin, -4, -4, 804, 604, true, Frame(799, 574)},
        {"maximised 808 wide, bottom bar", 8655, kWin, -4, -4, 804, 604, true, Frame(799, 574)},
        {"maximised 808 wide, T=3000", 3000, kWin, -4, -4, 804, 604, true, Frame(799, 574)},
        // The next tick: narrower now, back to the top of the Z order.
        {"after the frame, bottom bar", 8655, kWin, 1, 26, 800, 600, true, Move(1, 3)},
        {"after the frame, top bar", 15, kWin, 1, 26, 800, 600, true, Move(1, 26)},

        // Quotients are compared unrounded; roundings go half to even.
        {"screen 800.5 px: an 800 px window is narrower", 15, kWin, 0, 0, 800, 600, false,
         Move(0, 26), 12007.5},
        {"line 25.5 rounds to 26", 2.5, kWin, 0, 0, 300, 100, false, Move(0, 26)},
        {"line 26.5 rounds to 26", 17.5, kWin, 0, 0, 300, 100, false, Move(0, 26)},
        {"bottom 376.5 rounds to 376", 8647.5, kWin, 0, 400, 300, 600, false, Move(0, 376)},
        {"bottom 377.5 rounds to 378", 8662.5, kWin, 0, 400, 300, 600, false, Move(0, 378)},
        {"frame of a 800.5 x 600.5 px screen", 15, kWin, -4, -4, 804, 604, true, Frame(800, 574),
         12007.5, 9007.5},
        {"frame of a 801.5 px screen", 15, kWin, -4, -4, 812, 604, true, Frame(800, 574),
         12022.5},

        // Width in horizontal, heights in vertical twips per pixel.
        {"tppX 20: 600 px screen, 700 px maximised window", 15, kWin, 0, 0, 700, 400, true,
         Frame(599, 574), 12000, 9000, 20, 15},
        {"tppY 12: line 395 / 12 = 32.9", 15, kWin, 0, 32, 300, 200, false, Move(0, 33), 12000,
         7200, 15, 12},
    };
    for (const DecisionCase& c : cases) {
        KeeperInput in;
        in.barTop = c.T;
        in.screenWidth = c.widthTw;
        in.screenHeight = c.heightTw;
        in.twipsPerPixelX = c.tppX;
        in.twipsPerPixelY = c.tppY;
        in.foreground = c.foreground;
        in.left = c.left;
        in.top = c.top;
        in.right = c.right;
        in.bottom = c.bottom;
        in.zoomed = c.zoomed;
        in.bar = kBar;
        const auto got = DecideKeeperPlacement(in);
        if (c.want) {
            // Fatal, unlike the other checks, because the next line dereferences the result; a
            // missing placement therefore ends the whole table at this row.
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, *c.want) << c.name;
        } else {
            // gtest evaluates the streamed part only when the check fails, so *got is read only
            // when it holds a value.
            EXPECT_FALSE(got.has_value()) << c.name << ": " << *got;
        }
    }
}

// ------------------------------------------------------------------ the bar

class Keeper : public BarTest {
protected:
    // The same screen as the table's default, so the ticks below give the table's numbers. It is
    // set before StartBar, which each test calls itself with its own bar top.
    void SetUp() override {
        shell.screen.widthPx = 800;
        shell.screen.heightPx = 600;
    }
    // Sets what the next tick will read. Leaving out zoomed resets it to false, so no maximised
    // state carries over from an earlier call; rectKnown is not touched.
    void Foreground(int left, int top, int right, int bottom, bool zoomed = false) {
        shell.windows.foreground = kWin;
        shell.windows.left = left;
        shell.windows.top = top;
        shell.windows.right = right;
        shell.windows.bottom = bottom;
        shell.windows.zoomed = zoomed;
    }
    // The list grows over the whole test and is not cleared between ticks, so the tests check
    // running totals and index the newest call.
    std::vector<PlaceCall>& Placed() { return shell.windows.placements; }
};

// The checks are not fatal, so one run reports every field that differs. Callers assert the list's
// size first, before they index into it.
void ExpectCall(const PlaceCall& c, std::uintptr_t w, std::uintptr_t after, int x, int y, int cx,
                int cy, unsigned flags) {
    EXPECT_EQ(c.window, w);
    EXPECT_EQ(c.insertAfter, after);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.cx, cx);
    EXPECT_EQ(c.cy, cy);
    EXPECT_EQ(c.flags, flags);
}

TEST_F(Keeper, TheSwitchTurnsTheOneMillisecondTimerOnAndOff) {
    StartBar(15);
    EXPECT_EQ(bar->AlwaysTopTime.Interval(), 1);
    EXPECT_FALSE(bar->AlwaysTopTime.Enabled()) << "the keeper starts off";
    EXPECT_EQ(bar->AlwaysTopSwitch.Value(), 0);
    // The top at 10 is above the line at 26.33, so an enabled tick would move this window. An
    // empty list below can then only come from the switch.
    Foreground(100, 10, 400, 210);

    bar->AlwaysTopTime.Fire();
    EXPECT_TRUE(Placed().empty()) << "no tick while the switch is off";

    ClickOn(bar->AlwaysTopSwitch);
    EXPECT_EQ(bar->AlwaysTopSwitch.Value(), 1);
    EXPECT_TRUE(bar->AlwaysTopTime.Enabled());
    bar->AlwaysTopTime.Fire();
    ASSERT_EQ(Placed().size(), 1u);
    ExpectCall(Placed()[0], kWin, 0, 100, 26, 0, 0, 0x11);

    ClickOn(bar->AlwaysTopSwitch);
    EXPECT_EQ(bar->AlwaysTopSwitch.Value(), 0);
    EXPECT_FALSE(bar->AlwaysTopTime.Enabled());
    bar->AlwaysTopTime.Fire();
    EXPECT_EQ(Placed().size(), 1u) << "no tick after the switch is off again";
}

// Uses the event loop instead of Fire. Two placements are awaited because a timer that fires just
// once would also produce the first.
TEST_F(Keeper, TheRealTimerTicksWhileTheSwitchIsOn) {
    StartBar(8655);
    Foreground(100, 400, 400, 600);
    ClickOn(bar->AlwaysTopSwitch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Placed().size() >= 2; }, 2000));
    for (const PlaceCall& c : Placed()) ExpectCall(c, kWin, 0, 100, 377, 0, 0, 0x11);
    ClickOn(bar->AlwaysTopSwitch);
    // Counted after the switch is off, since ticks may have come in after the wait above ended.
    const size_t before = Placed().size();
    // Long enough for many ticks of a 1 ms timer, had it kept running.
    QTest::qWait(30);
    EXPECT_EQ(Placed().size(), before) << "the timer stopped with the switch";
}

TEST_F(Keeper, ClickingTheSwitchClosesNoMenu) {
    StartBar(15);
    bar->OpenStartMenu();
    // The menu must be open before the click, or the checks after it would prove nothing.
    ASSERT_EQ(bar->StartButCheck.Value(), 1);
    ASSERT_TRUE(shell.forms.Get<MainMenu>().Visible());
    ClickOn(bar->AlwaysTopSwitch);
    EXPECT_EQ(bar->AlwaysTopSwitch.Value(), 1);
    EXPECT_EQ(bar->StartButCheck.Value(), 1);
    EXPECT_TRUE(shell.forms.Get<MainMenu>().Visible());
}

// The switch stays on throughout and one input changes between ticks, so a value remembered from
// an earlier tick would show up as a wrong or missing placement.
TEST_F(Keeper, ATickUsesTheBarTheScreenAndTheForegroundWindowAsTheyAreNow) {
    StartBar(15);
    ClickOn(bar->AlwaysTopSwitch);

    // The bar itself in front: nothing.
    Foreground(0, 0, 100, 10);
    // Comes after Foreground, which sets the handle to kWin. The rectangle's top at 0 would get
    // any other window moved, so only the handle holds the tick back.
    shell.windows.foreground = shell.windows.NativeHandle(bar->Window());
    bar->AlwaysTopTime.Fire();
    EXPECT_TRUE(Placed().empty());

    // No foreground window: nothing.
    shell.windows.foreground = 0;
    // The rectangle is still the one from before; the zero handle alone must stop the tick.
    bar->AlwaysTopTime.Fire();
    EXPECT_TRUE(Placed().empty());

    // The bar moved to the bottom since the last tick.
    Foreground(100, 400, 400, 600);
    bar->Move(0, 8655);
    bar->AlwaysTopTime.Fire();
    ASSERT_EQ(Placed().size(), 1u);
    ExpectCall(Placed()[0], kWin, 0, 100, 377, 0, 0, 0x11);

    // A maximised window wider than the screen: the frame, to the bottom.
    Foreground(-4, -4, 804, 604, true);
    bar->AlwaysTopTime.Fire();
    ASSERT_EQ(Placed().size(), 2u);
    ExpectCall(Placed()[1], kWin, 1, 1, 26, 799, 574, 0x10);

    // A rectangle that cannot be read counts as zeros: with the bar at the
    // top, a 0-wide window at the top edge is pushed down.
    bar->Move(0, 15);
    Foreground(100, 400, 400, 600);
    // Had the rectangle been read, its top at 400 would be clear of the top bar and nothing would
    // be placed. The call expected at x 0, y 26 shows that zeros were used instead.
    shell.windows.rectKnown = false;
    bar->AlwaysTopTime.Fire();
    ASSERT_EQ(Placed().size(), 3u);
    ExpectCall(Placed()[2], kWin, 0, 0, 26, 0, 0, 0x11);
}

TEST_F(Keeper, AtMostOnePlacementPerTickAndNoneWhenClear) {
    StartBar(8655);
    ClickOn(bar->AlwaysTopSwitch);
    Foreground(100, 100, 400, 300);  // clear of the bar
    // The bottom at 300 is well short of the test line at 578, so repeated ticks must stay silent.
    for (int i = 0; i < 5; ++i) bar->AlwaysTopTime.Fire();
    EXPECT_TRUE(Placed().empty());
    Foreground(100, 400, 400, 600);
    for (int i = 0; i < 3; ++i) bar->AlwaysTopTime.Fire();
    // The fake does not move the window, so each tick places it again.
    EXPECT_EQ(Placed().size(), 3u);
}

}  // namespace
}  // namespace test
}  // namespace zem
