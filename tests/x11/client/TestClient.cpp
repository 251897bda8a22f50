// A plain X client for the X11 suite: maps one top-level window whose outer
// (frame) rectangle is the one asked for, prints its id and waits until it is
// killed or its connection ends.
//
//   zembrel_testclient X Y WIDTH HEIGHT [--maximized] [--title TEXT]
//                      [--icon RRGGBB[,RRGGBB]] [--skip-taskbar] [--desktop N]
//
// --title sets _NET_WM_NAME and WM_NAME, --icon a _NET_WM_ICON of one colour
// (16 and 32 pixels square; a second colour for the 32 pixel one); --skip-taskbar and --desktop set the window's
// state and desktop before it maps.
//
// The frame extents are asked of the window manager before mapping
// (_NET_REQUEST_FRAME_EXTENTS), so that the client size can be chosen for the
// outer size; the position goes in WM_NORMAL_HINTS with NorthWest gravity,
// under which the window manager puts the frame's outer corner there.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

bool Extents(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom, uint32_t out[4]) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool ok = r && r->format == 32 && xcb_get_property_value_length(r) == 16;
    if (ok) memcpy(out, xcb_get_property_value(r), 16);
    free(r);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [options]\n", argv[0]);
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    bool maximized = false, skipTaskbar = false;
    std::string title = "zembrel test client";
    long desktop = -1;
    uint32_t icon = 0, icon32 = 0;
    bool hasIcon = false;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--maximized") maximized = true;
        else if (a == "--skip-taskbar") skipTaskbar = true;
        else if (a == "--title" && i + 1 < argc) title = argv[++i];
        else if (a == "--desktop" && i + 1 < argc) desktop = strtol(argv[++i], nullptr, 10);
        else if (a == "--icon" && i + 1 < argc) {
            char* rest = nullptr;
            icon = 0xff000000u | uint32_t(strtoul(argv[++i], &rest, 16));
            icon32 = rest && *rest == ',' ? 0xff000000u | uint32_t(strtoul(rest + 1, nullptr, 16)) : icon;
            hasIcon = true;
        } else {
            fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_PROPERTY_CHANGE |
                                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, int16_t(x), int16_t(y),
                      uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_NAME"),
                        Intern(c, "UTF8_STRING"), 8, uint32_t(title.size()), title.data());
    if (hasIcon) {
        std::vector<uint32_t> data;
        for (uint32_t side : {16u, 32u}) {
            data.push_back(side);
            data.push_back(side);
            data.insert(data.end(), size_t(side) * side, side == 32 ? icon32 : icon);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_ICON"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(data.size()), data.data());
    }
    if (desktop >= 0) {
        const uint32_t d = uint32_t(desktop);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &d);
    }
    const char wmClass[] = "testclient\0ZembrelTestClient";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);

    // Ask for the frame extents and wait a little for them.
    const xcb_atom_t extentsAtom = Intern(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = win;
    m.type = Intern(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    uint32_t ext[4] = {0, 0, 0, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!Extents(c, win, extentsAtom, ext) && std::chrono::steady_clock::now() < until)
        usleep(10000);

    const int cw = w - int(ext[0] + ext[1]), ch = h - int(ext[2] + ext[3]);
    const uint32_t size[] = {uint32_t(cw > 0 ? cw : 1), uint32_t(ch > 0 ? ch : 1)};
    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);

    // WM_NORMAL_HINTS: USPosition | USSize | PPosition | PSize | PWinGravity.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8 | 512;
    hints[1] = uint32_t(x);
    hints[2] = uint32_t(y);
    hints[3] = size[0];
    hints[4] = size[1];
    hints[17] = 1;  // NorthWest
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    std::vector<xcb_atom_t> states;
    if (maximized) {
        states.push_back(Intern(c, "_NET_WM_STATE_MAXIMIZED_VERT"));
        states.push_back(Intern(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    if (skipTaskbar) states.push_back(Intern(c, "_NET_WM_STATE_SKIP_TASKBAR"));
    if (!states.empty())
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, Intern(c, "_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, uint32_t(states.size()), states.data());

    xcb_map_window(c, win);
    xcb_flush(c);
    printf("0x%x\n", win);
    fflush(stdout);

    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) free(e);
    xcb_disconnect(c);
    return 0;
}
