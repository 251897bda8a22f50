// Time from a click on the start button to the start menu's first paint on
// the X server.
//
// Starts the built shell on $DISPLAY (a fresh config, the bar at the top),
// clicks the start button through XTEST and waits for the DAMAGE extension
// to report the first drawing into the menu window; then closes the menu
// with a click on an empty part of the bar and waits for the unmap. The
// first opening, which creates the menu, is timed apart from the others.
//
//   zembrel_menu_bench [openings]      (default 200, at least 100)
#include "x11/X11Harness.h"

#include <QCoreApplication>

#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace zem::x11;
using Clock = std::chrono::steady_clock;

namespace {

// Waits for an event that `match` accepts; false on timeout.
bool WaitEvent(xcb_connection_t* c, const std::function<bool(xcb_generic_event_t*)>& match,
               int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool ok = match(e);
            free(e);
            if (ok) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, int(left));
    }
}

void Click(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

uint32_t Pixel(xcb_connection_t* c, xcb_window_t w, int x, int y) {
    auto* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    if (!r) return 0;
    uint32_t v = 0;
    if (xcb_get_image_data_length(r) >= 4) v = *reinterpret_cast<uint32_t*>(xcb_get_image_data(r));
    free(r);
    return v & 0xFFFFFFu;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto lo = std::size_t(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(100, std::atoi(argv[1])) : 200;

    Shell shell;
    if (!shell.Start()) {
        std::fprintf(stderr, "the shell did not start on $DISPLAY\n");
        return 1;
    }
    Xcb x;
    xcb_connection_t* c = x.Conn();
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    const QRect barRect = x.RootGeometry(bar);
    // The start button: 24 px into the bar's client area, inside its border.
    const int startX = barRect.x() + 1 + 24 + 30, startY = barRect.y() + 12;
    // An empty part of the bar, right of the date.
    const int emptyX = barRect.x() + 1 + 950, emptyY = startY;

    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t* testExt = xcb_get_extension_data(c, &xcb_test_id);
    if (!damageExt || !damageExt->present || !testExt || !testExt->present) {
        std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const uint8_t damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;

    // The first opening creates the menu window: timed to its map.
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, x.Root(), XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
    xcb_window_t menu = 0;
    const auto first = Clock::now();
    Click(c, x.Root(), startX, startY);
    WaitEvent(
        c,
        [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_MAP_NOTIFY) return false;
            const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
            if (x.StringProperty(w, "WM_WINDOW_ROLE") != "MainMenu") return false;
            menu = w;
            return true;
        },
        5000);
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    const uint32_t noEvents = 0;
    xcb_change_window_attributes(c, x.Root(), XCB_CW_EVENT_MASK, &noEvents);
    if (!menu) {
        std::fprintf(stderr, "the menu did not open\n");
        return 1;
    }
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, menu, XCB_CW_EVENT_MASK, &events);
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, menu, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);

    auto closeMenu = [&] {
        Click(c, x.Root(), emptyX, emptyY);
        return WaitEvent(
            c, [&](xcb_generic_event_t* e) { return (e->response_type & 0x7F) == XCB_UNMAP_NOTIFY; },
            3000) || !x.Viewable(menu);
    };
    if (!closeMenu()) {
        std::fprintf(stderr, "the menu did not close\n");
        return 1;
    }

    std::vector<double> ms;
    int paintedRight = 0;
    // The ground of the Shutdown item's picture: the menu's own drawing.
    const uint32_t ground = 0xC8DCFF;
    for (int i = 0; i < openings; ++i) {
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
        // Drop what is queued before the click.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
        const auto t0 = Clock::now();
        Click(c, x.Root(), startX, startY);
        const bool painted = WaitEvent(
            c,
            [&](xcb_generic_event_t* e) {
                return (e->response_type & 0x7F) == damageNotify &&
                       reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == menu;
            },
            3000);
        const auto t1 = Clock::now();
        if (!painted) {
            std::fprintf(stderr, "opening %d: no paint within 3 s\n", i);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (Pixel(c, menu, 150, 20) == ground) ++paintedRight;
        if (!closeMenu()) {
            std::fprintf(stderr, "opening %d: the menu did not close\n", i);
            return 1;
        }
    }
    xcb_damage_destroy(c, damage);
    xcb_flush(c);

    std::printf("start button click -> first paint of the menu window, %d openings\n", openings);
    std::printf("  median %.3f ms   p10 %.3f ms   p90 %.3f ms   min %.3f ms   max %.3f ms\n",
                Percentile(ms, 0.5), Percentile(ms, 0.1), Percentile(ms, 0.9),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    std::printf("  first opening (creates the menu), click -> mapped: %.3f ms\n", firstMs);
    std::printf("  menu content checked right after the paint: %d of %d correct\n", paintedRight,
                openings);
    return paintedRight == openings ? 0 : 2;
}
