/*
 * Translates between X root coordinates and pixels counted from the primary monitor's corner,
 * asking Qt for the origin on each call so that a changed monitor layout is followed.
 */
#include "platform/linux/PrimaryScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace zem {

namespace {

QPoint Origin() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().topLeft() : QPoint();
}

}  // namespace

bool ScreenWindows::WindowRect(std::uintptr_t window, int* left, int* top, int* right,
                               int* bottom) {
    // On failure nothing is shifted. With the monitor at x 1920, a root left of 2000 becomes 80,
    // and SetWindowPos turns 80 back into 2000.
    if (!x11_.WindowRect(window, left, top, right, bottom)) return false;
    const QPoint o = Origin();
    *left -= o.x();
    *right -= o.x();
    *top -= o.y();
    *bottom -= o.y();
    return true;
}

void ScreenWindows::SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y,
                                 int cx, int cy, unsigned flags) {
    const QPoint o = Origin();
    x11_.SetWindowPos(window, insertAfter, x + o.x(), y + o.y(), cx, cy, flags);
}

}  // namespace zem
