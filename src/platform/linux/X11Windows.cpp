#include "platform/linux/X11Windows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zem {

struct X11Windows::State {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    std::map<std::string, xcb_atom_t> atoms;
    xcb_window_t focusBefore = 0;

    xcb_atom_t Atom(const char* name) {
        auto it = atoms.find(name);
        if (it != atoms.end()) return it->second;
        auto cookie = xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name);
        xcb_atom_t atom = XCB_ATOM_NONE;
        if (auto* reply = xcb_intern_atom_reply(conn, cookie, nullptr)) {
            atom = reply->atom;
            free(reply);
        }
        atoms[name] = atom;
        return atom;
    }

    void SetAtoms(xcb_window_t w, const char* property, const std::vector<const char*>& values) {
        std::vector<xcb_atom_t> list;
        for (const char* v : values) list.push_back(Atom(v));
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, Atom(property), XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
    }

    void SetCardinal(xcb_window_t w, const char* property, uint32_t value) {
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, Atom(property), XCB_ATOM_CARDINAL,
                            32, 1, &value);
    }
};

X11Windows::X11Windows() : s_(new State) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    s_->conn = x11->connection();
    if (!s_->conn) return;
    const xcb_setup_t* setup = xcb_get_setup(s_->conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (it.rem) s_->root = it.data->root;
}

X11Windows::~X11Windows() { delete s_; }

bool X11Windows::Available() const { return s_->conn != nullptr; }

std::uintptr_t X11Windows::NativeHandle(QWidget* window) {
    return window ? std::uintptr_t(window->winId()) : 0;
}

void X11Windows::ApplyRole(QWidget* window, WindowRole role) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    switch (role) {
    case WindowRole::Dock:
        // Qt honours the dock type only once the native window exists.
        window->setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        s_->SetAtoms(w, "_NET_WM_STATE",
                     {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                      "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"});
        s_->SetCardinal(w, "_NET_WM_DESKTOP", 0xFFFFFFFFu);
        break;
    case WindowRole::Popup:
        s_->SetAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        s_->SetAtoms(w, "_NET_WM_STATE",
                     {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                      "_NET_WM_STATE_ABOVE"});
        break;
    case WindowRole::ToolWindow:
        s_->SetAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
        break;
    case WindowRole::Borderless:
    case WindowRole::Dialog:
    case WindowRole::Hidden:
        break;
    }
    xcb_flush(s_->conn);
}

void X11Windows::TakeFocus(QWidget* window) {
    if (!Available() || !window) return;
    const xcb_window_t w = xcb_window_t(window->winId());
    if (auto* reply = xcb_get_input_focus_reply(s_->conn, xcb_get_input_focus(s_->conn), nullptr)) {
        if (reply->focus != w && reply->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
            s_->focusBefore = reply->focus;
        free(reply);
    }
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
    window->activateWindow();
}

void X11Windows::ReturnFocus(QWidget* window) {
    if (!Available() || !window) return;
    const xcb_window_t before = s_->focusBefore;
    s_->focusBefore = 0;
    if (before) {
        // Only when that window still exists and is viewable.
        auto cookie = xcb_get_window_attributes(s_->conn, before);
        if (auto* attr = xcb_get_window_attributes_reply(s_->conn, cookie, nullptr)) {
            const bool viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attr);
            if (viewable) {
                xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_PARENT, before, XCB_CURRENT_TIME);
                xcb_flush(s_->conn);
                return;
            }
        }
    }
    xcb_set_input_focus(s_->conn, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    xcb_flush(s_->conn);
}

std::uintptr_t X11Windows::ForegroundWindow() { return 0; }

bool X11Windows::WindowRect(std::uintptr_t, int*, int*, int*, int*) { return false; }

bool X11Windows::IsZoomed(std::uintptr_t) { return false; }

void X11Windows::SetWindowPos(std::uintptr_t, std::uintptr_t, int, int, int, int, unsigned) {}

}  // namespace zem
