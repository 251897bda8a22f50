// Time from the mouse resting on the start menu's Programs item to the
// programs submenu painted with both its lists filled, on the X server.
//
// Starts the built shell on $DISPLAY with a fresh config and data folder
// whose Programs folder holds <links> links to one desktop entry (beside the
// category folders made from the installed applications), opens the start
// menu with a click through XTEST, and then, for each opening, moves the
// pointer onto the Help item (which closes the submenu), waits for the
// unmap, moves it onto Programs and waits for the DAMAGE extension to report
// drawing into the submenu until the first rows of its folder list and of
// its file list show text. The first opening is timed apart.
//
//   zembrel_programs_bench [links] [openings]   (default 1000 and 200)
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace zem::x11;
using Clock = std::chrono::steady_clock;

namespace {

int Px(double twips) { return int(std::lround(twips / 15.0)); }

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

void Motion(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_flush(c);
}

void Click(xcb_connection_t* c, xcb_window_t root, int x, int y) {
    Motion(c, root, x, y);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

// Whether a strip of a window holds a dark (text) pixel.
bool HasText(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height) {
    auto* r = xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x),
                                                int16_t(y), uint16_t(width), uint16_t(height), ~0u),
                                  nullptr);
    if (!r) return false;
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
    const int n = xcb_get_image_data_length(r) / 4;
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        const uint32_t v = px[i];
        const int sum = int((v >> 16) & 0xFF) + int((v >> 8) & 0xFF) + int(v & 0xFF);
        found = sum < 200;
    }
    free(r);
    return found;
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
    const int links = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int openings = argc > 2 ? std::max(20, std::atoi(argv[2])) : 200;

    Shell shell;
    // The Programs folder with its links, made before the first start (the
    // launcher adds its category folders beside them and leaves these alone).
    const QString programs = shell.DataHome() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
    QDir().mkpath(programs);
    const QString entry = shell.Home() + "/bench.desktop";
    {
        QFile f(entry);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write("[Desktop Entry]\nType=Application\nName=Bench\nExec=/bin/true\n");
    }
    for (int i = 0; i < links; ++i)
        QFile::link(entry, programs + QString("/Program %1.desktop").arg(i, 4, 10, QChar('0')));

    if (!shell.Start()) {
        std::fprintf(stderr, "the shell did not start on $DISPLAY\n");
        return 1;
    }
    Xcb x;
    xcb_connection_t* c = x.Conn();
    const QRect barRect = x.RootGeometry(x.FormWindow(shell.Pid(), "MainForm"));
    const int startX = barRect.x() + 1 + 24 + 30, startY = barRect.y() + 12;
    // Items of the menu below the bar (its top at 380 twips).
    const int itemX = Px(20) + 24 + 80;
    const int progY = Px(380) + Px(3000) + 20, helpY = Px(380) + Px(1200) + 20;

    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t* testExt = xcb_get_extension_data(c, &xcb_test_id);
    if (!damageExt || !damageExt->present || !testExt || !testExt->present) {
        std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n");
        return 1;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const uint8_t damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;

    Click(c, x.Root(), startX, startY);
    if (!WaitFor([&] { return x.MappedForm(shell.Pid(), "MainMenu") != 0; })) {
        std::fprintf(stderr, "the menu did not open\n");
        return 1;
    }
    // The first opening: to the map of the submenu.
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, x.Root(), XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);
    xcb_window_t sub = 0;
    const auto first = Clock::now();
    Motion(c, x.Root(), itemX, progY);
    WaitEvent(
        c,
        [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_MAP_NOTIFY) return false;
            const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
            if (x.StringProperty(w, "WM_WINDOW_ROLE") != "ShortcutMain") return false;
            sub = w;
            return true;
        },
        5000);
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    const uint32_t noEvents = 0;
    xcb_change_window_attributes(c, x.Root(), XCB_CW_EVENT_MASK, &noEvents);
    if (!sub) {
        std::fprintf(stderr, "the programs submenu did not open\n");
        return 1;
    }
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, sub, XCB_CW_EVENT_MASK, &events);
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, sub, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(c);

    // Both lists filled: text in the first row of each.
    auto filled = [&] {
        return HasText(c, sub, 20, 2, 60, 14) && HasText(c, sub, 4, Px(4080) + 2, 100, 14);
    };
    auto closeSub = [&] {
        Motion(c, x.Root(), itemX, helpY);
        return WaitEvent(
                   c, [&](xcb_generic_event_t* e) { return (e->response_type & 0x7F) == XCB_UNMAP_NOTIFY; },
                   3000) ||
               !x.Viewable(sub);
    };
    // The first opening on to its lists shown: polled, each look a round trip.
    bool firstFilled = false;
    for (int i = 0; i < 3000 && !(firstFilled = filled()); ++i) {
    }
    const double firstFilledMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    if (!firstFilled || !closeSub()) {
        std::fprintf(stderr, "the first opening did not fill or close\n");
        return 1;
    }

    std::vector<double> ms;
    for (int i = 0; i < openings; ++i) {
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
        const auto t0 = Clock::now();
        Motion(c, x.Root(), itemX, progY);
        bool done = false;
        while (!done) {
            const bool painted = WaitEvent(
                c,
                [&](xcb_generic_event_t* e) {
                    return (e->response_type & 0x7F) == damageNotify &&
                           reinterpret_cast<xcb_damage_notify_event_t*>(e)->drawable == sub;
                },
                3000);
            if (!painted) {
                std::fprintf(stderr, "opening %d: not painted with its lists within 3 s\n", i);
                return 1;
            }
            done = filled();
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!closeSub()) {
            std::fprintf(stderr, "opening %d: the submenu did not close\n", i);
            return 1;
        }
    }
    xcb_damage_destroy(c, damage);
    xcb_flush(c);

    std::printf("rest on Programs -> submenu painted with both lists filled, %d links, %d openings\n",
                links, openings);
    std::printf("  median %.3f ms   p10 %.3f ms   p90 %.3f ms   min %.3f ms   max %.3f ms\n",
                Percentile(ms, 0.5), Percentile(ms, 0.1), Percentile(ms, 0.9),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    std::printf("  first opening, rest -> mapped: %.3f ms, -> both lists shown: %.3f ms\n", firstMs,
                firstFilledMs);
    return 0;
}
