// A plain X client for the window-style tests: one top-level window with
// _NET_WM_PID set, kept open until it is killed or argv[1] seconds pass.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Opens a 300 by 200 window on the default display, labels it with its title and process id, and
// maps it. It then discards events until the time is up or the connection fails; without a
// connection it exits with 1.
static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 30;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {s->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, s->root, 50, 80, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_BACK_PIXEL, values);
    const char* title = "zembrel style client";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(strlen(title)), title);
    const uint32_t pid = uint32_t(getpid());
    // Set before the window is mapped, so that whoever sees it appear can already read the pid.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    xcb_map_window(c, w);
    xcb_flush(c);
    const time_t end = time(nullptr) + seconds;
    // Polling instead of waiting for an event lets the deadline be noticed on a silent connection;
    // the 20 ms sleep keeps the loop from spinning.
    while (time(nullptr) < end && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) free(ev);
        usleep(20000);
    }
    xcb_disconnect(c);
    return 0;
}
