#include "taskbar/TaskLayout.h"

#include <algorithm>

namespace zem {

TaskLayout LayOutTaskButtons(int count, int room, const TaskButtonMetrics& m) {
    TaskLayout out;
    if (count <= 0 || room <= 0) return out;
    const int step = m.minWidth + m.gap;
    if (count * m.minWidth + (count - 1) * m.gap <= room) {
        out.shown = count;
        out.width = std::min(m.maxWidth, (room - (count - 1) * m.gap) / count);
    } else if (room >= m.overflowWidth) {
        out.overflow = true;
        out.shown = std::min(count - 1, (room - m.overflowWidth) / step);
        if (out.shown > 0)
            out.width = std::min(m.maxWidth, (room - m.overflowWidth - out.shown * m.gap) / out.shown);
        out.overflowLeft = out.shown * (out.width + m.gap);
    }
    for (int i = 0; i < out.shown; ++i) out.lefts.push_back(i * (out.width + m.gap));
    return out;
}

}  // namespace zem
