// Where the task list's buttons go in the room it has: every button between
// a minimum width (the icon alone) and a maximum; when even the minimum does
// not leave room for all, the ones that fit are shown and the rest go into
// an overflow button at the end. All widths in the bar's pixels.
#pragma once

#include <vector>

namespace zem {

struct TaskButtonMetrics {
    int minWidth = 24;       // the icon and its margins
    int maxWidth = 160;
    int gap = 2;             // after every button
    int overflowWidth = 24;  // the overflow button
};

struct TaskLayout {
    int shown = 0;          // buttons shown, the first ones of the list
    int width = 0;          // each shown button's width
    std::vector<int> lefts; // each shown button's left edge, from the room's left
    bool overflow = false;  // the rest are in the overflow button
    int overflowLeft = 0;
};

// count windows in room pixels. Shown buttons share the room evenly up to
// the maximum width; with an overflow button they share what it leaves.
TaskLayout LayOutTaskButtons(int count, int room, const TaskButtonMetrics& m = {});

}  // namespace zem
