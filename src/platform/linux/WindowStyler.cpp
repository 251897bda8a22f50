#include "platform/linux/WindowStyler.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zem {

struct WindowStyler::X {
    X11Session::Subscription rootProperties;
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, wmPid = 0, wmState = 0, maxVert = 0, maxHorz = 0,
               changeState = 0, activeWindow = 0, wmStateIcccm = 0;
};

namespace {

using xcbutil::MakeReply;
using xcbutil::SendToRoot;

}  // namespace

WindowStyler::WindowStyler(X11Session* x, int watchMs) : session_(x), watchMs_(watchMs) {
    rescan_.setInterval(200);
    QObject::connect(&rescan_, &QTimer::timeout, this, [this] { Scan(); });
}

WindowStyler::~WindowStyler() = default;

bool WindowStyler::Available() { return Connect(); }

// On the first use: the atoms cost a round trip, none at the start.
bool WindowStyler::Connect() {
    if (x_) return true;
    if (!session_ || !session_->Available()) return false;
    x_ = std::make_unique<X>();
    x_->conn = session_->Connection();
    x_->root = session_->Root();
    xcbutil::AtomCache& atoms = session_->Atoms();
    atoms.Intern({"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                  "_NET_WM_STATE_MAXIMIZED_HORZ", "WM_CHANGE_STATE", "WM_STATE",
                  "_NET_ACTIVE_WINDOW"});
    x_->clientList = atoms["_NET_CLIENT_LIST"];
    x_->wmPid = atoms["_NET_WM_PID"];
    x_->wmState = atoms["_NET_WM_STATE"];
    x_->maxVert = atoms["_NET_WM_STATE_MAXIMIZED_VERT"];
    x_->maxHorz = atoms["_NET_WM_STATE_MAXIMIZED_HORZ"];
    x_->changeState = atoms["WM_CHANGE_STATE"];
    x_->wmStateIcccm = atoms["WM_STATE"];
    x_->activeWindow = atoms["_NET_ACTIVE_WINDOW"];
    // The window manager rewrites _NET_CLIENT_LIST whenever it manages a window.
    x_->rootProperties = session_->OnRootPropertyChanged([this](xcb_atom_t a) {
        if (a == x_->clientList && !watches_.empty()) QueueScan();
    });
    return true;
}

void WindowStyler::Watch(pid_t pid, int style) {
    // kill() in Scan() would take 0 or a negative pid as a process group, not as one process.
    if (pid <= 0 || (style != 2 && style != 3) || !Connect()) return;
    Watched w{pid, style, {}};
    w.since.start();
    watches_.push_back(w);
    Scan();
    // The timer also catches a window whose _NET_WM_PID is set after it entered the client list,
    // which no root event announces.
    if (!watches_.empty() && !rescan_.isActive()) rescan_.start();
}

// Once the events that came together are handled, not inside Qt's event
// delivery.
void WindowStyler::QueueScan() {
    if (scanQueued_) return;
    scanQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        scanQueued_ = false;
        if (!watches_.empty()) Scan();
    });
}

void WindowStyler::Scan() {
    if (!x_) return;
    // Ended processes show no window any more (the pid is not ours to reap,
    // so kill(pid, 0) tells whether it is still there).
    std::erase_if(watches_, [this](const Watched& w) {
        // Only ESRCH counts as ended: EPERM means that the process exists but belongs to another
        // user.
        return w.since.elapsed() > watchMs_ || (::kill(w.pid, 0) != 0 && errno == ESRCH);
    });
    // Windows already asked for: done once the style shows, else ask again.
    std::erase_if(watches_, [this](const Watched& w) {
        if (!w.window) return false;
        if (InEffect(w.window, w.style)) return true;
        Apply(w.window, w.style);
        return false;
    });
    if (watches_.empty()) {
        rescan_.stop();
        xcb_flush(x_->conn);
        return;
    }
    // The length is in 32-bit units, so up to 65536 window ids are read; without the property the
    // list is empty and nothing is matched.
    const auto list = MakeReply(xcb_get_property_reply(
        x_->conn,
        xcb_get_property(x_->conn, 0, x_->root, x_->clientList, XCB_ATOM_WINDOW, 0, 65536),
        nullptr));
    std::vector<xcb_window_t> clients;
    for (uint32_t w : xcbutil::Values32(list.get())) clients.push_back(w);
    // All _NET_WM_PID requests first, then their replies: one round trip.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(clients.size());
    for (xcb_window_t w : clients)
        cookies.push_back(
            xcb_get_property(x_->conn, 0, w, x_->wmPid, XCB_ATOM_CARDINAL, 0, 1));
    for (size_t i = 0; i < clients.size(); ++i) {
        const auto r = MakeReply(xcb_get_property_reply(x_->conn, cookies[i], nullptr));
        const auto values = xcbutil::Values32(r.get());
        if (!values.empty()) {
            const pid_t pid = pid_t(values.front());
            // Each window goes to at most one entry per scan. If a pid is watched twice and has
            // two new windows, the first entry takes the first window and the second entry the
            // next.
            for (auto it = watches_.begin(); it != watches_.end(); ++it) {
                if (it->pid != pid || it->window) continue;
                it->window = clients[i];
                Apply(clients[i], it->style);
                break;
            }
        }
    }
    xcb_flush(x_->conn);
    if (watches_.empty()) rescan_.stop();
}

bool WindowStyler::InEffect(unsigned window, int style) {
    if (style == 2) {
        // ICCCM WM_STATE: 3 is IconicState.
        const auto r = MakeReply(xcb_get_property_reply(
            x_->conn, xcb_get_property(x_->conn, 0, window, x_->wmStateIcccm, x_->wmStateIcccm, 0, 2),
            nullptr));
        const auto v = xcbutil::Values32(r.get());
        return !v.empty() && v.front() == 3;
    }
    const auto r = MakeReply(xcb_get_property_reply(
        x_->conn, xcb_get_property(x_->conn, 0, window, x_->wmState, XCB_ATOM_ATOM, 0, 64), nullptr));
    bool vert = false, horz = false;
    for (uint32_t a : xcbutil::Values32(r.get())) {
        vert = vert || a == x_->maxVert;
        horz = horz || a == x_->maxHorz;
    }
    return vert && horz;
}

// Only queues the messages; Scan() flushes them.
void WindowStyler::Apply(unsigned window, int style) {
    constexpr uint32_t kAdd = 1, kFromApplication = 1, kIconicState = 3;
    if (style == 3) {
        // Adding, unlike toggling, can be repeated by later scans without undoing a maximise that
        // has already happened.
        SendToRoot(x_->conn, x_->root, window, x_->wmState, kAdd, x_->maxVert, x_->maxHorz,
                   kFromApplication);
        SendToRoot(x_->conn, x_->root, window, x_->activeWindow, kFromApplication,
                   XCB_CURRENT_TIME);
    } else if (style == 2) {
        SendToRoot(x_->conn, x_->root, window, x_->changeState, kIconicState);
    }
}

}  // namespace zem
