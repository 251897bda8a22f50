#include "platform/linux/WindowStyler.h"

#include <QSocketNotifier>

#include "platform/linux/XcbUtil.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zem {

struct WindowStyler::X {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, wmPid = 0, wmState = 0, maxVert = 0, maxHorz = 0,
               changeState = 0, activeWindow = 0, wmStateIcccm = 0;
};

namespace {

using xcbutil::Intern;
using xcbutil::SendToRoot;

}  // namespace

WindowStyler::WindowStyler(int watchMs) : watchMs_(watchMs) {
    rescan_.setInterval(200);
    QObject::connect(&rescan_, &QTimer::timeout, this, [this] { Scan(); });
}

WindowStyler::~WindowStyler() {
    delete notifier_;
    if (x_) {
        if (x_->conn) xcb_disconnect(x_->conn);
        delete x_;
    }
}

bool WindowStyler::Available() { return Connect(); }

bool WindowStyler::Connect() {
    if (x_) return true;
    if (tried_) return false;
    tried_ = true;
    if (qgetenv("DISPLAY").isEmpty()) return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    x_ = new X;
    x_->conn = c;
    x_->root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    x_->clientList = Intern(c, "_NET_CLIENT_LIST");
    x_->wmPid = Intern(c, "_NET_WM_PID");
    x_->wmState = Intern(c, "_NET_WM_STATE");
    x_->maxVert = Intern(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    x_->maxHorz = Intern(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    x_->changeState = Intern(c, "WM_CHANGE_STATE");
    x_->wmStateIcccm = Intern(c, "WM_STATE");
    x_->activeWindow = Intern(c, "_NET_ACTIVE_WINDOW");
    // The window manager rewrites _NET_CLIENT_LIST whenever it manages a window.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    return true;
}

void WindowStyler::Watch(pid_t pid, int style) {
    if (pid <= 0 || (style != 2 && style != 3) || !Connect()) return;
    Watched w{pid, style, {}};
    w.since.start();
    watches_.push_back(w);
    Scan();
    if (!watches_.empty() && !rescan_.isActive()) rescan_.start();
}

void WindowStyler::ReadEvents() {
    if (!x_) return;
    bool changed = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(x_->conn)) {
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->atom == x_->clientList) changed = true;
        }
        std::free(ev);
    }
    if (xcb_connection_has_error(x_->conn)) {
        // The server went away: nothing more can be styled.
        notifier_->setEnabled(false);
        watches_.clear();
        rescan_.stop();
        return;
    }
    if (changed && !watches_.empty()) Scan();
}

void WindowStyler::Scan() {
    if (!x_) return;
    // Ended processes show no window any more (the pid is not ours to reap,
    // so kill(pid, 0) tells whether it is still there).
    std::erase_if(watches_, [this](const Watched& w) {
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
    auto* list = xcb_get_property_reply(
        x_->conn,
        xcb_get_property(x_->conn, 0, x_->root, x_->clientList, XCB_ATOM_WINDOW, 0, 65536),
        nullptr);
    std::vector<xcb_window_t> clients;
    if (list && list->format == 32) {
        const auto* v = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        clients.assign(v, v + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    // All _NET_WM_PID requests first, then their replies: one round trip.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(clients.size());
    for (xcb_window_t w : clients)
        cookies.push_back(
            xcb_get_property(x_->conn, 0, w, x_->wmPid, XCB_ATOM_CARDINAL, 0, 1));
    for (size_t i = 0; i < clients.size(); ++i) {
        auto* r = xcb_get_property_reply(x_->conn, cookies[i], nullptr);
        if (!r) continue;
        if (r->format == 32 && xcb_get_property_value_length(r) >= 4) {
            const pid_t pid = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(r)));
            for (auto it = watches_.begin(); it != watches_.end(); ++it) {
                if (it->pid != pid || it->window) continue;
                it->window = clients[i];
                Apply(clients[i], it->style);
                break;
            }
        }
        std::free(r);
    }
    xcb_flush(x_->conn);
    if (watches_.empty()) rescan_.stop();
}

bool WindowStyler::InEffect(unsigned window, int style) {
    if (style == 2) {
        // ICCCM WM_STATE: 3 is IconicState.
        auto* r = xcb_get_property_reply(
            x_->conn, xcb_get_property(x_->conn, 0, window, x_->wmStateIcccm, x_->wmStateIcccm, 0, 2),
            nullptr);
        const bool iconic = r && r->format == 32 && xcb_get_property_value_length(r) >= 4 &&
                            *static_cast<const uint32_t*>(xcb_get_property_value(r)) == 3;
        std::free(r);
        return iconic;
    }
    auto* r = xcb_get_property_reply(
        x_->conn, xcb_get_property(x_->conn, 0, window, x_->wmState, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool vert = false, horz = false;
    if (r && r->format == 32) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
            vert = vert || v[i] == x_->maxVert;
            horz = horz || v[i] == x_->maxHorz;
        }
    }
    std::free(r);
    return vert && horz;
}

void WindowStyler::Apply(unsigned window, int style) {
    constexpr uint32_t kAdd = 1, kFromApplication = 1, kIconicState = 3;
    if (style == 3) {
        SendToRoot(x_->conn, x_->root, window, x_->wmState, kAdd, x_->maxVert, x_->maxHorz,
                   kFromApplication);
        SendToRoot(x_->conn, x_->root, window, x_->activeWindow, kFromApplication,
                   XCB_CURRENT_TIME);
    } else if (style == 2) {
        SendToRoot(x_->conn, x_->root, window, x_->changeState, kIconicState);
    }
}

}  // namespace zem
