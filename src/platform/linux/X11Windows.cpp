#include "platform/linux/X11Windows.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/linux/ForegroundWindowModel.h"
#include "platform/linux/WindowPlacer.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zem {

namespace {

using Clock = ForegroundWindowModel::Clock;

bool IsOwnWindow(xcb_window_t w) { return X11Session::OwnWindow(w) != nullptr; }

// The shell's own unmanaged windows (its menus).
bool IsOwnPopup(xcb_window_t w) {
    const QWindow* qw = X11Session::OwnWindow(w);
    return qw && (qw->flags() & Qt::BypassWindowManagerHint);
}

// The callbacks of WatchChanges. Shared with the watches, so that a watch
// that outlives the platform only finds the hub gone.
struct WatchHub {
    std::vector<std::pair<int, std::function<void()>>> calls;
    int next = 0;
    void Notify() {
        // A callback added during this round is first called in the next one.
        const auto now = calls;  // a call may end a watch
        for (const auto& c : now) c.second();
    }
};

class HubWatch : public ChangeWatch {
public:
    HubWatch(std::weak_ptr<WatchHub> hub, int id) : hub_(std::move(hub)), id_(id) {}
    // Destroying the watch ends it. The entry is found by id because positions in the list shift
    // as other watches end.
    ~HubWatch() override {
        if (auto hub = hub_.lock())
            std::erase_if(hub->calls, [this](const auto& c) { return c.first == id_; });
    }

private:
    std::weak_ptr<WatchHub> hub_;
    int id_;
};

}  // namespace

struct X11Windows::State {
    explicit State(X11Session& session) : x(session) {}
    X11Session& x;
    xcb_connection_t* conn = nullptr;
    xcb_window_t focusBefore = 0;
    std::unique_ptr<ForegroundWindowModel> model;
    std::unique_ptr<WindowPlacer> placer;
    std::shared_ptr<WatchHub> hub = std::make_shared<WatchHub>();
    // The session's events for the model, and its screen changes.
    X11Session::Subscription events, screens;
    // Parent of the timers below.
    std::unique_ptr<QObject> context;
    QTimer* retry = nullptr;      // a held-back placement is due again
    QTimer* focusPoll = nullptr;  // no _NET_ACTIVE_WINDOW: the focus is polled

    void Notify() {
        if (!hub->calls.empty()) hub->Notify();
    }

    // Keeps the two timers to what the model and the placer wait for, while
    // someone watches. Both are single shots armed again by the queries of
    // the next tick, so they stop with the ticks.
    void ArmTimers() {
        const bool watched = !hub->calls.empty();
        if (watched && model->PollsFocus()) {
            // A running poll is left alone; restarting it on each query would keep pushing its
            // timeout back.
            if (!focusPoll->isActive()) focusPoll->start();
        } else {
            focusPoll->stop();
        }
        const auto now = Clock::now();
        const auto due = placer->NextRetry(now);
        if (!watched || due == Clock::time_point::max()) {
            retry->stop();
            return;
        }
        // Rounded up and lengthened by 1 ms so that the timer does not fire before the placement
        // is due: 12.3 ms left becomes 13, then 14.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count() + 1;
        // A running timer is only ever moved earlier. With 30 ms remaining and 14 needed it
        // restarts at 14; with 10 remaining it is kept, and the next query arms it again if
        // needed.
        if (!retry->isActive() || retry->remainingTime() > ms) retry->start(int(ms));
    }
};

X11Windows::X11Windows(X11Session& x) : s_(std::make_unique<State>(x)) {
    if (!x.Available()) {
        // Wayland gives no program another one's windows: the keeper sees
        // no foreground window and moves nothing (through XWayland, with Qt
        // on xcb, it reaches X clients only).
        if (QGuiApplication::platformName().startsWith("wayland"))
            qWarning("zembrel: on Wayland the window keeper cannot reach other programs' windows");
        return;
    }
    s_->conn = x.Connection();
    s_->model = std::make_unique<ForegroundWindowModel>(x, KeeperAtoms::Load(x.Atoms()), &IsOwnWindow);
    s_->placer = std::make_unique<WindowPlacer>(x, *s_->model);
    xcb_flush(s_->conn);

    s_->context = std::make_unique<QObject>();
    s_->retry = new QTimer(s_->context.get());
    s_->retry->setSingleShot(true);
    s_->retry->setTimerType(Qt::PreciseTimer);
    QObject::connect(s_->retry, &QTimer::timeout, s_->context.get(), [this] { s_->Notify(); });
    s_->focusPoll = new QTimer(s_->context.get());
    s_->focusPoll->setSingleShot(true);
    s_->focusPoll->setInterval(int(ForegroundWindowModel::kFocusPollMs.count()));
    QObject::connect(s_->focusPoll, &QTimer::timeout, s_->context.get(), [this] { s_->Notify(); });
    s_->screens = x.OnScreensChanged([this] { s_->Notify(); });
    // The model sees every event; others see them too.
    s_->events = x.Subscribe([this](const xcb_generic_event_t* e) {
        if (s_->model->HandleEvent(e)) s_->Notify();
        return false;
    });
}

// The subscriptions end before the model they feed.
X11Windows::~X11Windows() {
    s_->events.Reset();
    s_->screens.Reset();
}

bool X11Windows::Available() const { return s_->conn != nullptr; }

std::uintptr_t X11Windows::NativeHandle(QWidget* window) {
    // winId() creates the native window if the widget has none yet.
    return window ? std::uintptr_t(window->winId()) : 0;
}

bool X11Windows::FrameExtents(QWidget* window, QMargins* extents) {
    if (!Available() || !window || !window->testAttribute(Qt::WA_WState_Created)) return false;
    xcbutil::AtomCache& atoms = s_->x.Atoms();
    atoms.Intern({"_NET_FRAME_EXTENTS"});
    auto r = xcbutil::MakeReply(xcb_get_property_reply(
        s_->conn, xcbutil::AskProperty(s_->conn, xcb_window_t(window->winId()), atoms["_NET_FRAME_EXTENTS"], 4),
        nullptr));
    const std::vector<uint32_t> v = xcbutil::Values32(r.get());
    if (v.size() != 4) return false;
    // The server counts device pixels; the widgets, pixels of their scale.
    const double ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    auto logical = [ratio](uint32_t px) { return int(std::lround(px / ratio)); };
    *extents = QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
    return true;
}

// The caller must keep the returned object, since destroying it ends the watch. The result is null
// without X or without a callback.
std::unique_ptr<ChangeWatch> X11Windows::WatchChanges(std::function<void()> changed) {
    if (!Available() || !changed) return nullptr;
    // Ids start at 1 and are not handed out again when a watch ends, so a HubWatch removes just
    // its own entry.
    const int id = ++s_->hub->next;
    s_->hub->calls.emplace_back(id, std::move(changed));
    // Queries made while nobody watched left the timers stopped, so they are armed for the new
    // watcher here.
    s_->ArmTimers();
    return std::make_unique<HubWatch>(s_->hub, id);
}

void X11Windows::ApplyRole(QWidget* window, WindowRole role) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    xcbutil::AtomCache& atoms = s_->x.Atoms();
    auto setAtoms = [&](const char* property, std::vector<const char*> values) {
        atoms.Intern(values);
        std::vector<xcb_atom_t> list;
        for (const char* v : values) list.push_back(atoms[v]);
        xcb_change_property(s_->conn, XCB_PROP_MODE_REPLACE, w, atoms[property], XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
    };
    switch (role) {
    case WindowRole::Dock: {
        // Qt honours the dock type only once the native window exists.
        window->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        setAtoms("_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                   "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"});
        const uint32_t allDesktops = 0xFFFFFFFFu;
        xcb_change_property(s_->conn, XCB_PROP_MODE_REPLACE, w, atoms["_NET_WM_DESKTOP"],
                            XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        break;
    }
    case WindowRole::Popup:
        setAtoms("_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        setAtoms("_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                   "_NET_WM_STATE_ABOVE"});
        break;
    case WindowRole::ToolWindow:
        setAtoms("_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
        break;
    case WindowRole::Borderless:
    case WindowRole::Dialog:
    case WindowRole::Hidden:
        break;
    }
    xcb_flush(s_->conn);
}

void X11Windows::SkipTaskbar(QWidget* window) {
    if (!Available() || !window) return;
    // Before the window is mapped the state is a plain property (EWMH).
    const xcb_window_t w = xcb_window_t(window->winId());
    xcbutil::AtomCache& atoms = s_->x.Atoms();
    atoms.Intern({"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    const xcb_atom_t add[] = {atoms["_NET_WM_STATE_SKIP_TASKBAR"], atoms["_NET_WM_STATE_SKIP_PAGER"]};
    xcb_change_property(s_->conn, XCB_PROP_MODE_APPEND, w, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM,
                        32, 2, add);
    xcb_flush(s_->conn);
}

void X11Windows::TakeFocus(QWidget* window) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    const auto reply =
        xcbutil::MakeReply(xcb_get_input_focus_reply(s_->conn, xcb_get_input_focus(s_->conn), nullptr));
    // Passing the keyboard on between the shell's menus (the menu to its
    // submenu and back) keeps the window that had it before.
    if (reply && reply->focus != w && reply->focus > XCB_INPUT_FOCUS_POINTER_ROOT &&
        reply->focus != s_->x.Root() && !IsOwnPopup(reply->focus))
        s_->focusBefore = reply->focus;
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
    window->activateWindow();
}

void X11Windows::ReturnFocus(QWidget* window) {
    if (!Available() || !window) return;
    // Only while the keyboard is still the window's, or nowhere since the
    // window was hidden: a window that took it meanwhile keeps it.
    const auto now =
        xcbutil::MakeReply(xcb_get_input_focus_reply(s_->conn, xcb_get_input_focus(s_->conn), nullptr));
    const xcb_window_t w = xcb_window_t(window->winId());
    if (now && now->focus != w && now->focus > XCB_INPUT_FOCUS_POINTER_ROOT && now->focus != s_->x.Root())
        return;
    const xcb_window_t before = s_->focusBefore;
    s_->focusBefore = 0;
    if (before) {
        // Only when that window still exists and is viewable.
        const auto attr = xcbutil::MakeReply(xcb_get_window_attributes_reply(
            s_->conn, xcb_get_window_attributes(s_->conn, before), nullptr));
        if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE) {
            xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, before, XCB_CURRENT_TIME);
            xcb_flush(s_->conn);
            return;
        }
    }
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
}

std::uintptr_t X11Windows::ForegroundWindow() {
    if (!Available()) return 0;
    s_->model->Sync();
    // Keeps polling alive: the poll timer fires once, its callback is expected to ask here again,
    // and this call arms the next round.
    s_->ArmTimers();
    return s_->model->Foreground();
}

bool X11Windows::WindowRect(std::uintptr_t window, int* left, int* top, int* right,
                            int* bottom) {
    if (!Available() || window == 0) return false;
    s_->model->Sync();
    const WindowInfo wi = s_->model->Info(xcb_window_t(window));
    // On failure the four outputs are left untouched.
    if (!wi.rectKnown) return false;
    *left = wi.left;
    *top = wi.top;
    *right = wi.right;
    *bottom = wi.bottom;
    return true;
}

bool X11Windows::IsZoomed(std::uintptr_t window) {
    if (!Available() || window == 0) return false;
    s_->model->Sync();
    const WindowInfo wi = s_->model->Info(xcb_window_t(window));
    // Both directions are required, so a window maximised only vertically does not count as
    // zoomed.
    return wi.maxVert && wi.maxHorz;
}

void X11Windows::SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x, int y,
                              int cx, int cy, unsigned flags) {
    if (!Available() || window == 0) return;
    s_->placer->Place(xcb_window_t(window), insertAfter, x, y, cx, cy, flags);
    // Placing can leave something held back, so the retry timer is brought in line with the
    // placer's next due time.
    s_->ArmTimers();
}

}  // namespace zem
