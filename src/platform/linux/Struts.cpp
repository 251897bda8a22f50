/*
 * Reserves screen space for the program's visible dock windows through the two strut properties
 * that window managers read. Window events and screen changes only queue an update; a zero-delay
 * timer then asks the server for the docks' rectangles, BarStrut works out what each one reserves,
 * and the differences are written. The set map remembers the last result per window, so it must
 * stay in step with the properties. Without a QApplication or an X session nothing is subscribed
 * and nothing is written.
 */
#include "platform/linux/Struts.h"

#include "platform/linux/ScreenPixels.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>

namespace zem {

// The result follows the property's order: left, right, top and bottom widths, then a start and an
// end along each of those edges. Only the top or the bottom group is filled; the rest stays zero.
std::optional<StrutPartial> BarStrut(const QRect& bar, const QRect& monitor, const QRect& root) {
    if (bar.isEmpty() || monitor.isEmpty() || !bar.intersects(monitor)) return std::nullopt;
    const int x0 = std::max(bar.left(), monitor.left());
    const int x1 = std::min(bar.right(), monitor.right());
    // How far the bar stands off each edge (below zero: it runs past it).
    const int offTop = bar.top() - monitor.top();
    // QRect's bottom() is the last row inside, so a bar flush with the edge gives 0 here.
    const int offBottom = monitor.bottom() - bar.bottom();
    // A floating bar still counts: one 30 pixels high is near with a gap of 29, but not with 30.
    const bool nearTop = offTop < bar.height();
    const bool nearBottom = offBottom < bar.height();
    if (!nearTop && !nearBottom) return std::nullopt;
    StrutPartial s{};
    if (nearTop && (!nearBottom || offTop <= offBottom)) {
        // Struts are measured from the root's edge, so with another monitor above, the reserved
        // band would reach across that one too.
        if (monitor.top() != root.top()) return std::nullopt;
        // With the root's top at 0, a bar 30 high at y 4 has bottom() 33 and reserves 34 rows, the
        // gap included.
        s[2] = uint32_t(bar.bottom() + 1 - root.top());
        s[8] = uint32_t(x0);
        s[9] = uint32_t(x1);
        return s;
    }
    if (monitor.bottom() != root.bottom()) return std::nullopt;
    s[3] = uint32_t(root.bottom() + 1 - bar.top());
    s[10] = uint32_t(x0);
    s[11] = uint32_t(x1);
    return s;
}

namespace {

bool IsDock(const QWidget* w) {
    return w->isWindow() && w->testAttribute(Qt::WA_X11NetWmWindowTypeDock);
}

const char kPartialName[] = "_NET_WM_STRUT_PARTIAL";
const char kStrutName[] = "_NET_WM_STRUT";
}  // namespace

struct BarStruts::State : QObject {
    explicit State(X11Session& session) : x(session) {}
    X11Session& x;
    xcb_atom_t partial = 0, strut = 0;
    // What each dock window has now (nothing: no property).
    std::map<xcb_window_t, std::optional<StrutPartial>> set;
    bool updateQueued = false;
    X11Session::Subscription events, screens;

    // The window's own rectangle in root pixels, as the server has it.
    struct Asked {
        xcb_window_t win;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t corner;
    };

    void Write(xcb_window_t win, const std::optional<StrutPartial>& want) {
        xcb_connection_t* c = x.Connection();
        if (want) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, partial, XCB_ATOM_CARDINAL, 32, 12,
                                want->data());
            // The older property is just the first four of the same twelve numbers.
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, strut, XCB_ATOM_CARDINAL, 32, 4,
                                want->data());
        } else {
            // The window may be gone already (an unloaded bar): its error
            // is dropped, not reported.
            xcb_discard_reply(c, xcb_delete_property_checked(c, win, partial).sequence);
            xcb_discard_reply(c, xcb_delete_property_checked(c, win, strut).sequence);
        }
    }

    void UpdateAll() {
        xcb_connection_t* c = x.Connection();
        std::vector<Asked> asked;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (IsDock(w) && w->internalWinId() && w->isVisible()) {
                const auto win = xcb_window_t(w->internalWinId());
                // Requests for all docks go out before the first reply is awaited, which saves
                // round trips. The geometry's own x and y are relative to the parent, possibly a
                // window manager's frame, hence the translated corner.
                asked.push_back({win, xcb_get_geometry(c, win),
                                 xcb_translate_coordinates(c, win, x.Root(), 0, 0)});
            }
        const QRect monitor = asked.empty() ? QRect() : PrimaryMonitorPixels(x);
        const QRect root = RootPixels(x);
        std::map<xcb_window_t, std::optional<StrutPartial>> now;
        for (const Asked& a : asked) {
            const auto g = xcbutil::MakeReply(xcb_get_geometry_reply(c, a.geometry, nullptr));
            const auto t = xcbutil::MakeReply(xcb_translate_coordinates_reply(c, a.corner, nullptr));
            // Both replies are collected by now, so skipping leaves none pending; a window left
            // out here is treated as gone below.
            if (!g || !t) continue;
            now[a.win] = BarStrut(QRect(t->dst_x, t->dst_y, g->width, g->height), monitor, root);
        }
        bool wrote = false;
        for (const auto& [win, want] : now) {
            const auto it = set.find(win);
            // Replacing a property notifies its watchers even when the value is the same, so
            // unchanged struts are not written again.
            if (it != set.end() && it->second == want) continue;
            Write(win, want);
            wrote = true;
        }
        // Hidden or gone since: nothing reserved any more.
        for (const auto& [win, had] : set)
            if (!now.count(win) && had) {
                Write(win, std::nullopt);
                wrote = true;
            }
        set = std::move(now);
        if (wrote) x.Flush();
    }

    // After the event has taken effect (a move has its new place), once.
    void QueueUpdate() {
        if (updateQueued) return;
        updateQueued = true;
        // With this as the context object, Qt drops the pending call if the State is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            updateQueued = false;
            UpdateAll();
        });
    }

    bool Concerns(xcb_window_t win) const {
        // A window with a remembered result counts even when its widget can no longer be found.
        if (set.count(win)) return true;
        const QWidget* w = QWidget::find(WId(win));
        return w && IsDock(w);
    }

    bool Event(const xcb_generic_event_t* e) {
        xcb_window_t win = 0;
        // The top bit only marks events sent by another client, such as a window manager's
        // synthetic ConfigureNotify.
        switch (e->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            win = reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window;
            break;
        case XCB_MAP_NOTIFY:
            win = reinterpret_cast<const xcb_map_notify_event_t*>(e)->window;
            break;
        case XCB_UNMAP_NOTIFY:
            win = reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window;
            break;
        case XCB_DESTROY_NOTIFY:
            win = reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
            // Forgotten at once, so that the next update does not try to delete properties on a
            // destroyed window.
            if (set.erase(win)) QueueUpdate();
            return false;
        default:
            return false;
        }
        if (win && Concerns(win)) QueueUpdate();
        return false;
    }
};

std::vector<std::string> BarStruts::AtomNames() { return {kPartialName, kStrutName}; }

BarStruts::BarStruts(X11Session& x) : s_(std::make_unique<State>(x)) {
    if (!qApp || !x.Available()) return;
    x.Atoms().Intern({kPartialName, kStrutName});
    s_->partial = x.Atom(kPartialName);
    s_->strut = x.Atom(kStrutName);
    // Qt selects the structure events of its own windows: a dock's moves,
    // maps and unmaps come through the session.
    s_->events = x.Subscribe([this](const xcb_generic_event_t* e) { return s_->Event(e); });
    s_->screens = x.OnScreensChanged([this] { s_->QueueUpdate(); });
    // Docks already on screen may send no further event, so the first pass is queued here.
    s_->QueueUpdate();
}

// Defined here because unique_ptr needs the complete State to delete it.
BarStruts::~BarStruts() = default;

}  // namespace zem
