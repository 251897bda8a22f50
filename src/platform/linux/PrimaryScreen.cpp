/*
 * Converts window rectangles between X root pixels and logical pixels counted from the scale's
 * origin, asking for the scale anew on each call.
 */
#include "platform/linux/PrimaryScreen.h"

namespace zem {

bool ScreenWindows::WindowRect(std::uintptr_t window, int* left, int* top, int* right,
                               int* bottom) {
    if (!x11_.WindowRect(window, left, top, right, bottom)) return false;
    const ScreenScale s = scale_();
    const QPoint tl = s.ToLogical({*left, *top}) - s.origin;
    const QPoint br = s.ToLogical({*right, *bottom}) - s.origin;
    *left = tl.x();
    *top = tl.y();
    *right = br.x();
    *bottom = br.y();
    return true;
}

void ScreenWindows::SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y,
                                 int cx, int cy, unsigned flags) {
    const ScreenScale s = scale_();
    // The reverse of WindowRect: the origin is in logical pixels, so it is added before scaling.
    // The lengths cx and cy take no origin.
    const QPoint at = s.ToRoot(s.origin + QPoint(x, y));
    x11_.SetWindowPos(window, insertAfter, at.x(), at.y(), s.LengthToRoot(cx), s.LengthToRoot(cy),
                      flags);
}

}  // namespace zem
