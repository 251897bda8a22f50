// A tray icon for the X11 suite, as a status program makes one: a small
// window of one colour that asks the screen's tray to dock it and writes
// what happens to it into a log, a line each:
//   window <id>     at start
//   embedded <id>   the tray's XEMBED_EMBEDDED_NOTIFY (the container's id)
//   press <button>  a button pressed on it
//   size <w>x<h>    its size changed
//   parent <id>     it was reparented (to the root: the tray let it go)
// A new tray's MANAGER announcement makes it ask to be docked again.
// Usage: zembrel_trayicon LOG [--color RRGGBB] [--balloon TEXT] [--argb 1]
// With --balloon it sends TEXT as a balloon message once it is embedded.
// With --argb it takes the tray's visual (_NET_SYSTEM_TRAY_VISUAL) and draws
// its left half fully transparent, its right half opaque in its colour.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

FILE* logFile = nullptr;

void Log(const std::string& line) {
    std::fprintf(logFile, "%s\n", line.c_str());
    std::fflush(logFile);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

void Send(xcb_connection_t* c, xcb_window_t to, xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1,
          uint32_t d2, uint32_t d3, uint32_t d4) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    ev.data.data32[4] = d4;
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    logFile = std::fopen(argv[1], "a");
    if (!logFile) return 2;
    uint32_t color = 0xff0000;
    std::string balloon;
    bool argb = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--color") == 0) color = uint32_t(std::strtoul(argv[i + 1], nullptr, 16));
        if (std::strcmp(argv[i], "--balloon") == 0) balloon = argv[i + 1];
        if (std::strcmp(argv[i], "--argb") == 0) argb = true;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return 3;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const std::string selName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const xcb_atom_t selection = Atom(c, selName.c_str());
    const xcb_atom_t opcode = Atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t messageData = Atom(c, "_NET_SYSTEM_TRAY_MESSAGE_DATA");
    const xcb_atom_t xembed = Atom(c, "_XEMBED");
    const xcb_atom_t managerAtom = Atom(c, "MANAGER");
    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_window_t tray = 0;
    for (int i = 0; i < 400 && !tray; ++i) {  // up to 20 s for a tray to appear
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        tray = r ? r->owner : 0;
        std::free(r);
        if (!tray) usleep(50 * 1000);
    }
    if (!tray) {
        Log("no tray");
        return 4;
    }

    const xcb_window_t w = xcb_generate_id(c);
    xcb_gcontext_t gc = 0;
    if (argb) {
        // The tray's visual and its depth.
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, tray, Atom(c, "_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID, 0, 1), nullptr);
        const xcb_visualid_t visual = r && xcb_get_property_value_length(r) == 4
                                          ? *static_cast<xcb_visualid_t*>(xcb_get_property_value(r))
                                          : 0;
        std::free(r);
        uint8_t depth = 0;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual) depth = d.data->depth;
        if (depth != 32) {
            Log("no argb visual");
            return 5;
        }
        const xcb_colormap_t cmap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, cmap, screen->root, visual);
        const uint32_t values[] = {0, 0, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE, cmap};
        xcb_create_window(c, 32, w, screen->root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
        gc = xcb_generate_id(c);
        const uint32_t fg[] = {0xff000000u | color};
        xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, fg);
    } else {
        const uint32_t values[] = {color, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    }
    const xcb_atom_t info = Atom(c, "_XEMBED_INFO");
    const uint32_t xembedInfo[] = {0, 1};  // version 0, mapped
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, info, info, 32, 2, xembedInfo);
    Log("window " + std::to_string(w));
    uint16_t width = 16, height = 16;
    Send(c, tray, w, opcode, XCB_CURRENT_TIME, 0 /* REQUEST_DOCK */, w, 0, 0);
    xcb_flush(c);

    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (e->type == managerAtom && e->data.data32[1] == selection) {
                tray = e->data.data32[2];
                Send(c, tray, w, opcode, XCB_CURRENT_TIME, 0 /* REQUEST_DOCK */, w, 0, 0);
                xcb_flush(c);
            }
            if (e->type == xembed && e->data.data32[1] == 0) {
                Log("embedded " + std::to_string(e->data.data32[3]));
                if (!balloon.empty()) {
                    Send(c, tray, w, opcode, XCB_CURRENT_TIME, 1 /* BEGIN_MESSAGE */, 5000, uint32_t(balloon.size()), 7);
                    for (std::size_t at = 0; at < balloon.size(); at += 20) {
                        xcb_client_message_event_t m;
                        std::memset(&m, 0, sizeof m);
                        m.response_type = XCB_CLIENT_MESSAGE;
                        m.format = 8;
                        m.window = w;
                        m.type = messageData;
                        std::memcpy(m.data.data8, balloon.data() + at, std::min<std::size_t>(20, balloon.size() - at));
                        xcb_send_event(c, 0, tray, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
                    }
                    xcb_flush(c);
                }
            }
        } else if (type == XCB_BUTTON_PRESS) {
            Log("press " + std::to_string(reinterpret_cast<xcb_button_press_event_t*>(ev)->detail));
        } else if (type == XCB_REPARENT_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
            if (e->window == w) Log("parent " + std::to_string(e->parent));
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
            if (e->window == w) {
                width = e->width;
                height = e->height;
                Log("size " + std::to_string(e->width) + "x" + std::to_string(e->height));
            }
        } else if (type == XCB_EXPOSE && gc) {
            const xcb_rectangle_t right{int16_t(width / 2), 0, uint16_t(width - width / 2), height};
            xcb_poly_fill_rectangle(c, w, gc, 1, &right);
            xcb_flush(c);
        }
        std::free(ev);
    }
    return 0;
}
