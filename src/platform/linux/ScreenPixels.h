// Where Qt's screens lie in root (device) pixels. Qt draws at a scale
// (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, Xft.dpi) and gives the shell
// logical pixels: a screen keeps its root corner and has its size divided by
// its device pixel ratio, and a point on it is corner + (root - corner) /
// ratio. The X server, the window manager and other programs' windows use
// root pixels. These helpers turn one into the other.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

class QScreen;

namespace zem {

class X11Session;

// A screen's logical corner (which is its root corner) and its ratio.
struct ScreenScale {
    QPoint origin;
    double ratio = 1;

    // Logical pixels of the screen from root pixels, and back.
    QPoint ToLogical(QPoint root) const;
    QPoint ToRoot(QPoint logical) const;
    int LengthToRoot(int logical) const;
};

// The primary screen's scale; the identity without one.
ScreenScale PrimaryScale();

struct Monitor {
    QRect rect;  // root pixels
    bool primary = false;
};

// Of the monitors the server lists, the one a Qt screen with this logical
// geometry and ratio stands for: its corner is the screen's, its size the
// screen's scaled back (within a pixel), the primary flag deciding between
// equals. Without a match: the logical geometry scaled back.
QRect MatchMonitor(const std::vector<Monitor>& monitors, const QRect& logical, double ratio);

// The primary screen in root pixels, from the server's RandR monitors.
QRect PrimaryMonitorPixels(X11Session& x);

// The whole X screen in root pixels.
QRect RootPixels(X11Session& x);

}  // namespace zem
