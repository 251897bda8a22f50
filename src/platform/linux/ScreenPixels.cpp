/*
 * Converts between Qt's logical pixels and the X server's root pixels, for points, lengths and the
 * primary screen's rectangle. The point conversions measure from the screen's origin, which is the
 * same in both systems. PrimaryMonitorPixels hands the RandR monitors and Qt's primary screen to
 * MatchMonitor, which prefers the server's exact rectangle to a computed one.
 */
#include "platform/linux/ScreenPixels.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include <cmath>

namespace zem {

QPoint ScreenScale::ToLogical(QPoint root) const {
    // With origin (1920, 0) and ratio 1.5, root (2070, 100) lies (150, 100) from the corner, which
    // gives (100, 67) and so logical (2020, 67).
    const QPointF d = QPointF(root - origin) / ratio;
    return origin + QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
}

QPoint ScreenScale::ToRoot(QPoint logical) const {
    // Rounding makes the way back inexact: logical (2020, 67) from the example above becomes root
    // (2070, 101), not (2070, 100).
    const QPointF d = QPointF(logical - origin) * ratio;
    return origin + QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
}

int ScreenScale::LengthToRoot(int logical) const { return int(std::lround(logical * ratio)); }

ScreenScale PrimaryScale() {
    const QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!s) return {};
    // The ratio is a divisor in ToLogical and MatchMonitor, so a value that is not positive
    // becomes 1.
    return {s->geometry().topLeft(), s->devicePixelRatio() > 0 ? s->devicePixelRatio() : 1.0};
}

QRect MatchMonitor(const std::vector<Monitor>& monitors, const QRect& logical, double ratio) {
    const Monitor* best = nullptr;
    for (const Monitor& m : monitors) {
        if (m.rect.topLeft() != logical.topLeft()) continue;
        // Qt's size is in whole pixels: a monitor 1366 wide at ratio 1.5 comes to 910.67, so a
        // difference of up to one is accepted.
        if (std::abs(m.rect.width() / ratio - logical.width()) > 1 ||
            std::abs(m.rect.height() / ratio - logical.height()) > 1)
            continue;
        if (!best || (m.primary && !best->primary)) best = &m;
    }
    if (best) return best->rect;
    return QRect(logical.topLeft(), QSize(int(std::lround(logical.width() * ratio)),
                                          int(std::lround(logical.height() * ratio))));
}

namespace {

std::vector<Monitor> Monitors(X11Session& x) {
    std::vector<Monitor> out;
    xcb_connection_t* c = x.Connection();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return out;
    const auto version = xcbutil::MakeReply(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // The monitor request belongs to RandR 1.5. With an older server the list stays empty and
    // MatchMonitor computes the rectangle.
    if (!version || (version->major_version == 1 && version->minor_version < 5)) return out;
    const auto r = xcbutil::MakeReply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x.Root(), 1), nullptr));
    if (!r) return out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
         xcb_randr_monitor_info_next(&it))
        out.push_back({QRect(it.data->x, it.data->y, it.data->width, it.data->height),
                       bool(it.data->primary)});
    return out;
}

}  // namespace

QRect RootPixels(X11Session& x) {
    if (!x.Screen()) return QRect();
    return QRect(0, 0, x.Screen()->width_in_pixels, x.Screen()->height_in_pixels);
}

QRect PrimaryMonitorPixels(X11Session& x) {
    const QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!x.Available()) return QRect();
    if (!s) return RootPixels(x);
    return MatchMonitor(Monitors(x), s->geometry(), PrimaryScale().ratio);
}

}  // namespace zem
