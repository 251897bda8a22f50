// The task list's pure rules on X11: which windows get a button, how a
// _NET_WM_ICON value is read, and which of its pictures is drawn.
#include "platform/linux/TaskWindows.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

// The defaults describe a window with no owner, no states and no desktop, so a row names only what
// it is about. The arguments go by position: a row about the desktop must spell out the three
// flags before it.
TaskFacts F(TaskType type, bool transientFor = false, bool skip = false, bool sticky = false,
            std::optional<std::uint32_t> desktop = std::nullopt, bool own = false) {
    TaskFacts f;
    f.type = type;
    f.transientFor = transientFor;
    f.skipTaskbar = skip;
    f.sticky = sticky;
    f.desktop = desktop;
    f.own = own;
    return f;
}

TEST(TaskFilter, TypesStatesAndDesktops) {
    // Serves on both sides: a window that states no desktop, and a session whose current desktop
    // is unknown. In both cases the window shows.
    const std::optional<std::uint32_t> none;
    // Rows that combine facts fix which one wins. An owner hides a dialog or an untyped window but
    // not a normal one, and skip taskbar beats both sticky and all desktops.
    struct Case {
        const char* what;
        TaskFacts facts;
        std::optional<std::uint32_t> current;
        bool shows;
    } cases[] = {
        {"normal", F(TaskType::Normal), 0u, true},
        {"no type", F(TaskType::None), 0u, true},
        {"no type, transient: a dialog of its owner", F(TaskType::None, true), 0u, false},
        {"dialog without an owner", F(TaskType::Dialog), 0u, true},
        {"dialog of an owner", F(TaskType::Dialog, true), 0u, false},
        {"normal with an owner", F(TaskType::Normal, true), 0u, true},
        {"dock, menu, utility ...", F(TaskType::Other), 0u, false},
        {"skip taskbar", F(TaskType::Normal, false, true), 0u, false},
        {"the shell's own", F(TaskType::Normal, false, false, false, 0u, true), 0u, false},
        {"on this desktop", F(TaskType::Normal, false, false, false, 2u), 2u, true},
        {"on another desktop", F(TaskType::Normal, false, false, false, 1u), 2u, false},
        {"on all desktops", F(TaskType::Normal, false, false, false, kAllDesktops), 2u, true},
        {"sticky on another", F(TaskType::Normal, false, false, true, 1u), 2u, true},
        {"no desktop of its own", F(TaskType::Normal, false, false, false, none), 2u, true},
        {"no current desktop known", F(TaskType::Normal, false, false, false, 1u), none, true},
        {"skip taskbar wins over all desktops",
         F(TaskType::Normal, false, true, true, kAllDesktops), 2u, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowsOnTaskList(c.facts, c.current), c.shows) << c.what;
}

TEST(TaskIcons, ParsesEveryWholePictureAndStopsAtABrokenOne) {
    // 2x1, then 1x1, then a header that claims more than is left.
    const std::uint32_t data[] = {2, 1, 0xff0000ff, 0xff00ff00, 1, 1, 0xffffffff, 4, 4, 1, 2};
    // The first header fills words 0 and 1 and its two pixels words 2 and 3; the second header is
    // at 4 and 5 with its pixel at 6. The third claims 4 x 4 = 16 pixels where two words are left,
    // so reading ends with the two whole pictures kept.
    const auto e = ParseNetWmIcon(data, std::size(data));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].width, 2);
    EXPECT_EQ(e[0].height, 1);
    // Offsets count 32-bit words from the start of the value to the first pixel, past the width
    // and height.
    EXPECT_EQ(e[0].offset, 2u);
    EXPECT_EQ(e[1].width, 1);
    EXPECT_EQ(e[1].offset, 6u);

    // A picture without area is no entry, even though words follow its header.
    const std::uint32_t empty[] = {0, 0, 1};
    EXPECT_TRUE(ParseNetWmIcon(empty, std::size(empty)).empty());
    // In 32 bits this product wraps to 1, exactly the one pixel word that follows, so a wrapped
    // check would accept the picture.
    const std::uint32_t huge[] = {0xffffffffu, 0xffffffffu, 1};  // w*h must not wrap
    EXPECT_TRUE(ParseNetWmIcon(huge, std::size(huge)).empty());
    // A width with no height after it: the header itself must be checked against the length before
    // it is read.
    const std::uint32_t half[] = {16};
    EXPECT_TRUE(ParseNetWmIcon(half, std::size(half)).empty());
    EXPECT_TRUE(ParseNetWmIcon(nullptr, 0).empty());
}

// The smallest distance wins. For 24 the sides 16, 64 and 128 are 8, 40 and 104 away, so 16 is
// taken; for 32 the sides 16 and 48 are both 16 away, and the larger wins.
TEST(TaskIcons, ThePictureNearestTheButtonsDevicePixels) {
    // The choice goes by size alone, so the offsets can all be 0.
    auto sizes = [](std::initializer_list<int> sides) {
        std::vector<IconEntry> v;
        for (int s : sides) v.push_back({s, s, 0});
        return v;
    };
    struct Case {
        std::vector<IconEntry> entries;
        int pixels;
        int pick;
    } cases[] = {
        {sizes({16, 32, 48}), 16, 0},
        {sizes({16, 32, 48}), 32, 1},      // scale 2
        {sizes({48, 16, 32}), 32, 2},      // in any order
        {sizes({16, 48}), 32, 1},          // a tie: the larger, scaled down
        {sizes({16, 64, 128}), 24, 0},
        {sizes({128}), 16, 0},             // the only one
        {sizes({}), 16, -1},
        {{{16, 32, 0}, {24, 24, 0}}, 32, 0},  // the larger side counts
    };
    // The result is an index into the entries as given, not into a sorted copy, and -1 when there
    // are none. In the last row 16x32 counts as 32 and matches exactly, while 24x24 is 8 away.
    for (const Case& c : cases) EXPECT_EQ(ChooseIconSize(c.entries, c.pixels), c.pick) << c.pixels;
}

}  // namespace
}  // namespace zem
