/*
 * Stateless helpers that turn key codes, item positions and captions into row numbers; the caller
 * keeps the current row and passes it in again with the next key.
 */
#include "startmenu/MenuKeys.h"

#include "runtime/Runtime.h"

#include <algorithm>
#include <numeric>

namespace zem {

MenuKey MenuKeyOf(int keyCode) {
    switch (keyCode) {
    case vbKeyUp: return MenuKey::Up;
    case vbKeyDown: return MenuKey::Down;
    case vbKeyHome: return MenuKey::Home;
    case vbKeyEnd: return MenuKey::End;
    case vbKeyReturn:
    case vbKeySpace: return MenuKey::Activate;
    case vbKeyRight: return MenuKey::Right;
    case vbKeyLeft: return MenuKey::Left;
    case vbKeyEscape: return MenuKey::Escape;
    default: return MenuKey::None;
    }
}

std::vector<int> ItemsTopDown(const std::vector<float>& tops) {
    std::vector<int> order(tops.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tops[a] < tops[b]; });
    return order;
}

int NextRow(int row, MenuKey key, int rows) {
    // With no rows, the remainders below could divide by zero.
    if (rows <= 0) return -1;
    switch (key) {
    case MenuKey::Down: return row < 0 ? 0 : (row + 1) % rows;
    // Adding rows before the remainder keeps it from going negative: Up from row 0 of 6 gives (0 +
    // 6 - 1) % 6 = 5.
    case MenuKey::Up: return row < 0 ? rows - 1 : (row + rows - 1) % rows;
    case MenuKey::Home: return 0;
    case MenuKey::End: return rows - 1;
    default: return row;
    }
}

int RowOfLetter(const QStringList& captions, int row, QChar letter) {
    const int n = int(captions.size());
    if (n == 0 || !letter.isLetterOrNumber()) return -1;
    const QChar wanted = letter.toCaseFolded();
    for (int step = 1; step <= n; ++step) {
        // Row -1 starts the search at 0; from a real row, step n lands on that row again, so any
        // other match wins first.
        const int candidate = ((row < 0 ? -1 : row) + step + n) % n;
        const QString caption = captions[candidate].trimmed();
        if (!caption.isEmpty() && caption.at(0).toCaseFolded() == wanted) return candidate;
    }
    return -1;
}

}  // namespace zem
