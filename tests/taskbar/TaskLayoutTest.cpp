// The task list's buttons in a given room: evenly shared up to the maximum
// width, never under the minimum, the rest in the overflow button.
#include "taskbar/TaskLayout.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(TaskLayoutRule, SharesTheRoomBetweenMinimumAndMaximum) {
    struct Case {
        int count, room;
        int shown, width;
        bool overflow;
        int overflowLeft;
    } cases[] = {
        {0, 500, 0, 0, false, 0},
        {1, 500, 1, 160, false, 0},     // the maximum
        {3, 500, 3, 160, false, 0},
        {4, 500, 4, 123, false, 0},     // (500 - 3 gaps) / 4
        {5, 128, 5, 24, false, 0},      // exactly the minimum: 5*24 + 4*2
        {6, 128, 4, 24, true, 104},     // 4 buttons, then the overflow button
        {30, 142, 4, 27, true, 116},    // a 1024 px screen: the 4 share what the overflow leaves
        {30, 1000, 30, 31, false, 0},   // (1000 - 29*2) / 30
        {2, 30, 0, 0, true, 0},         // room for the overflow button alone
        {2, 23, 0, 0, false, 0},        // not even the overflow button fits
        {3, 0, 0, 0, false, 0},
        {1, 24, 1, 24, false, 0},
        {1, 20, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        const TaskLayout l = LayOutTaskButtons(c.count, c.room);
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.room);
        EXPECT_EQ(l.shown, c.shown);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.overflow, c.overflow);
        if (c.overflow) {
            EXPECT_EQ(l.overflowLeft, c.overflowLeft);
        }
        ASSERT_EQ(int(l.lefts.size()), l.shown);
        for (int i = 0; i < l.shown; ++i) EXPECT_EQ(l.lefts[size_t(i)], i * (l.width + 2));
        // Everything drawn stays inside the room.
        const int end = l.overflow ? l.overflowLeft + 24 : (l.shown ? l.lefts.back() + l.width : 0);
        EXPECT_LE(end, c.room);
    }
}

}  // namespace
}  // namespace zem
