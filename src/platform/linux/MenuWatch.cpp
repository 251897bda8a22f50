/*
 * Tracks whether a menu is up by two paths that meet in State. Qt show and hide events queue a
 * recount on the next event loop turn, which switches the Escape grab and notes the active window.
 * X property notifications are then compared with that note, and a change to a foreign window
 * calls onOtherWindowActive, again on a later turn. Both filters only observe: they return false,
 * so events go on to other receivers.
 */
#include "platform/linux/MenuWatch.h"

#include "platform/linux/KeyGrab.h"
#include "platform/linux/XcbUtil.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>

namespace zem {

namespace {

// The shell's menus are its top-level windows that bypass the window manager.
bool IsMenuWindow(const QWidget* w) {
    return w->isWindow() && (w->windowFlags() & Qt::BypassWindowManagerHint);
}

bool AnyMenuShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (IsMenuWindow(w) && w->isVisible()) return true;
    return false;
}

// The handle is tested first because winId() would create a native window for a QWindow that has
// none yet.
bool IsOwnWindow(xcb_window_t w) {
    for (QWindow* qw : QGuiApplication::allWindows())
        if (qw->handle() && xcb_window_t(qw->winId()) == w) return true;
    return false;
}

}  // namespace

struct MenuWatch::State : QObject, QAbstractNativeEventFilter {
    MenuWatch* self = nullptr;
    KeyGrab& keys;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0;
    xcb_window_t lastActive = 0;  // as last read
    bool shown = false;
    bool updateQueued = false;

    explicit State(KeyGrab& k) : keys(k) {}

    void QueueUpdate() {
        // Several shows and hides in one turn share one recount. When one menu replaces another,
        // the recount finds shown still true and leaves the grab alone.
        if (updateQueued) return;
        updateQueued = true;
        // After the show or hide has taken effect.
        QTimer::singleShot(0, this, [this] {
            updateQueued = false;
            const bool now = AnyMenuShown();
            if (now == shown) return;
            shown = now;
            keys.SetEscapeGrab(now);
            // The baseline for nativeEventFilter: a notification still pending from before the
            // menu opened reads this same value and is not taken for a change.
            if (now && conn) lastActive = ActiveWindow();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::Show || t == QEvent::Hide) && watched->isWidgetType() &&
            IsMenuWindow(static_cast<QWidget*>(watched)))
            QueueUpdate();
        return false;
    }

    xcb_window_t ActiveWindow() {
        auto* r = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t w = 0;
        // A missing property comes back with format 0 and leaves w at 0, meaning no active window;
        // a failed request gives a null reply and the same 0.
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return w;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, so it is masked off before the type
        // is compared.
        if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        if (e->window != root || e->atom != active || !shown) return false;
        // Several notifications may be read after one change: only a change
        // of the value counts, so a late one cannot close a menu opened since.
        const xcb_window_t w = ActiveWindow();
        const bool changed = w != lastActive;
        // Stored even for 0 or an own window, so the next comparison is with the latest value:
        // going from a foreign window to 0 and back counts as a change again.
        lastActive = w;
        if (changed && w && !IsOwnWindow(w) && self->onOtherWindowActive) {
            // Not inside Qt's event delivery: the menus close right after.
            QTimer::singleShot(0, this, [this] {
                // Asked again because the menu may have closed between the notification and this
                // turn.
                if (shown && self->onOtherWindowActive) self->onOtherWindowActive();
            });
        }
        return false;  // others watch the active window too
    }
};

// Without an X11 connection the Qt filter still runs, so MenuShown() and SetEscapeGrab() keep
// working, but no window change is reported.
MenuWatch::MenuWatch(KeyGrab& keys) : s_(std::make_unique<State>(keys)) {
    s_->self = this;
    if (!qApp) return;
    qApp->installEventFilter(s_.get());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    s_->conn = x11->connection();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(s_->conn));
    if (!it.rem) {
        s_->conn = nullptr;
        return;
    }
    s_->root = it.data->root;
    s_->active = xcbutil::Intern(s_->conn, "_NET_ACTIVE_WINDOW");
    // Add property changes to the root's event mask (Qt selects others there).
    auto* attr = xcb_get_window_attributes_reply(
        s_->conn, xcb_get_window_attributes(s_->conn, s_->root), nullptr);
    if (attr) {
        // Setting the mask replaces this connection's whole selection on the root, so the current
        // bits are kept; without them Qt would stop getting its own root events.
        const uint32_t mask = attr->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(s_->conn, s_->root, XCB_CW_EVENT_MASK, &mask);
        std::free(attr);
    }
    QCoreApplication::instance()->installNativeEventFilter(s_.get());
}

MenuWatch::~MenuWatch() {
    if (qApp) qApp->removeEventFilter(s_.get());
    // A connection is kept only where the constructor went on to install the native filter.
    if (s_->conn && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(s_.get());
}

bool MenuWatch::MenuShown() const { return s_->shown; }

}  // namespace zem
