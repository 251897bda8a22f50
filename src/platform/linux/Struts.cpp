/*
 * Works out which screen edge a dock window reserves and writes that to the window's X properties.
 * An application-wide event filter and the screens' signals lead to QueueUpdate, which gathers
 * them into one pass of UpdateAll; Apply then compares the result of BarStrut with what it last
 * wrote and sends only changes. A hide skips the queue. Without an X11 connection nothing is
 * hooked up.
 */
#include "platform/linux/Struts.h"

#include "platform/linux/XcbUtil.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <map>

namespace zem {

std::optional<StrutPartial> BarStrut(const QRect& bar, const QRect& monitor, const QRect& root) {
    if (bar.isEmpty() || monitor.isEmpty()) return std::nullopt;
    // QRect's right() and bottom() are the last pixel inside, as the strut's end coordinates are,
    // so x1 needs no correction while the thicknesses below add 1.
    const int x0 = std::max(bar.left(), monitor.left());
    const int x1 = std::min(bar.right(), monitor.right());
    if (x0 > x1) return std::nullopt;  // not on the monitor at all
    StrutPartial s{};
    // A bar partly beyond the edge counts too: top -38 and bottom 1 on a root starting at 0
    // reserve 2 pixels.
    const bool atTop = bar.top() <= monitor.top() && bar.bottom() >= monitor.top();
    const bool atBottom = bar.bottom() >= monitor.bottom() && bar.top() <= monitor.bottom();
    if (atTop && monitor.top() == root.top()) {
        s[2] = uint32_t(bar.bottom() + 1 - root.top());
        s[8] = uint32_t(x0);
        s[9] = uint32_t(x1);
        return s;
    }
    // A bar that covers the monitor's full height counts as at the top only. A 1920x40 bar at
    // 0,1040 on a single 1920x1080 monitor gives s[3] = 1079 + 1 - 1040 = 40, over x 0 to 1919.
    if (atBottom && !atTop && monitor.bottom() == root.bottom()) {
        s[3] = uint32_t(root.bottom() + 1 - bar.top());
        s[10] = uint32_t(x0);
        s[11] = uint32_t(x1);
        return s;
    }
    return std::nullopt;
}

namespace {

bool IsDock(const QWidget* w) {
    return w->isWindow() && w->testAttribute(Qt::WA_X11NetWmWindowTypeDock);
}

}  // namespace

// The QObject base makes it the context of the timer and the connections, which therefore end with
// it.
struct BarStruts::State : QObject {
    xcb_connection_t* conn = nullptr;
    xcb_atom_t partial = 0, strut = 0;
    // What each dock window has now (nothing: no property).
    std::map<xcb_window_t, std::optional<StrutPartial>> set;
    bool updateQueued = false;

    void Apply(QWidget* w, bool hiding = false) {
        const xcb_window_t win = xcb_window_t(w->winId());
        std::optional<StrutPartial> want;
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!hiding && w->isVisible() && primary)
            want = BarStrut(w->frameGeometry(), primary->geometry(), primary->virtualGeometry());
        // A window met for the first time passes this test even with nothing to reserve, so its
        // properties are deleted once.
        auto it = set.find(win);
        if (it != set.end() && it->second == want) return;
        if (want) {
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, win, partial, XCB_ATOM_CARDINAL, 32,
                                12, want->data());
            // The older property holds just the first four values: left, right, top, bottom.
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, win, strut, XCB_ATOM_CARDINAL, 32, 4,
                                want->data());
        } else {
            xcb_delete_property(conn, win, partial);
            xcb_delete_property(conn, win, strut);
        }
        xcb_flush(conn);
        set[win] = want;
    }

    void UpdateAll() {
        // internalWinId is 0 until the native window exists; winId in Apply would create it early.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (IsDock(w) && w->internalWinId()) Apply(w);
    }

    // After the event has taken effect (a move has its new place), once.
    void QueueUpdate() {
        if (updateQueued) return;
        updateQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared first, so that an event raised during UpdateAll can queue another pass.
            updateQueued = false;
            UpdateAll();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            if (watched->isWidgetType() && IsDock(static_cast<QWidget*>(watched))) {
                // A hide goes out at once: a window about to be destroyed
                // (an unloaded bar) must not leave its strip reserved.
                if (event->type() == QEvent::Hide) Apply(static_cast<QWidget*>(watched), true);
                else QueueUpdate();
            }
            break;
        default:
            break;
        }
        return false;
    }
};

namespace {
const char kPartialName[] = "_NET_WM_STRUT_PARTIAL";
const char kStrutName[] = "_NET_WM_STRUT";
}  // namespace

std::vector<std::string> BarStruts::AtomNames() { return {kPartialName, kStrutName}; }

BarStruts::BarStruts() : s_(std::make_unique<State>()) {
    if (!qApp) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    s_->conn = x11->connection();
    xcbutil::AtomCache atoms(s_->conn);
    atoms.Intern({kPartialName, kStrutName});
    s_->partial = atoms[kPartialName];
    s_->strut = atoms[kStrutName];
    qApp->installEventFilter(s_.get());
    auto watch = [this](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, s_.get(), [this] { s_->QueueUpdate(); });
        QObject::connect(s, &QScreen::virtualGeometryChanged, s_.get(), [this] { s_->QueueUpdate(); });
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, s_.get(), watch);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, s_.get(),
                     [this] { s_->QueueUpdate(); });
}

// The application object may be gone already, and qApp is then null.
BarStruts::~BarStruts() {
    if (qApp) qApp->removeEventFilter(s_.get());
}

}  // namespace zem
