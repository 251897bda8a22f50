#include "platform/linux/MenuWatch.h"

#include "platform/linux/KeyGrab.h"
#include "platform/linux/X11Session.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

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

}  // namespace

struct MenuWatch::State : QObject {
    MenuWatch* self = nullptr;
    X11Session& x;
    KeyGrab& keys;
    xcb_window_t lastActive = 0;  // as last told
    bool shown = false;
    bool updateQueued = false;
    // While a menu is shown: the changes of the active window.
    X11Session::Subscription active;

    State(X11Session& session, KeyGrab& k) : x(session), keys(k) {}

    void QueueUpdate() {
        if (updateQueued) return;
        updateQueued = true;
        // After the show or hide has taken effect.
        QTimer::singleShot(0, this, [this] {
            updateQueued = false;
            const bool now = AnyMenuShown();
            if (now == shown) return;
            shown = now;
            keys.SetEscapeGrab(now);
            if (!now) {
                active.Reset();
            } else if (x.Available()) {
                lastActive = x.ActiveWindow();
                active = x.OnActiveWindowChanged([this](xcb_window_t w) { ActiveChanged(w); });
            }
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::Show || t == QEvent::Hide) && watched->isWidgetType() &&
            IsMenuWindow(static_cast<QWidget*>(watched)))
            QueueUpdate();
        return false;
    }

    void ActiveChanged(xcb_window_t w) {
        // Only a change from the value seen at the show counts, so that a
        // late notification cannot close a menu opened since.
        const bool changed = w != lastActive;
        lastActive = w;
        if (changed && w && !X11Session::OwnWindow(w) && self->onOtherWindowActive) {
            // Not inside Qt's event delivery: the menus close right after.
            QTimer::singleShot(0, this, [this] {
                if (shown && self->onOtherWindowActive) self->onOtherWindowActive();
            });
        }
    }
};

MenuWatch::MenuWatch(X11Session& x, KeyGrab& keys) : s_(std::make_unique<State>(x, keys)) {
    s_->self = this;
    if (qApp) qApp->installEventFilter(s_.get());
}

MenuWatch::~MenuWatch() {
    if (qApp) qApp->removeEventFilter(s_.get());
}

bool MenuWatch::MenuShown() const { return s_->shown; }

}  // namespace zem
