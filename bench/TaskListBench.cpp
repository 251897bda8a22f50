// The task list's speed and idle cost on a real X server with a window
// manager ($DISPLAY, 1024 px wide as the X11 suite's), read from the screen.
//
//   DISPLAY=:1 build/bench/zembrel_tasklist_bench [seconds]
//
// Latency, median and maximum of 20, with 1 and with 100 client windows:
//   - map: from the window manager listing a new window (_NET_CLIENT_LIST
//     changes, seen here) to its effect on the bar's pixels: with 1 window
//     open, the new button's icon; with 100, the new window is in the
//     overflow list, so the effect is the first button losing its pressed
//     look (the window manager activates the new window);
//   - icon: from a change of the first window's _NET_WM_ICON (made here) to
//     its button's icon drawn anew;
//   - title: the same for its _NET_WM_NAME, where the buttons are wide
//     enough to show titles (with 100 windows on 1024 px they are not).
// The bar's pixels are read with GetImage in a loop.
// Idle: with 20 client windows open and nothing changing, the shell's CPU
// time and context switches (all threads) per minute over `seconds` (20 by
// default), with the task list on and with it switched off (TaskList=0),
// as bench/KeeperCpu.cpp reads them.
#include "ProcLoad.h"
#include "taskbar/TaskLayout.h"
#include "x11/TestClientWindow.h"
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace zem::x11;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDateRight = 881;

struct Stats {
    double median = 0, max = 0;
};
Stats Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.empty() ? 0 : (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2, v.empty() ? 0 : v.back()};
}

class Bench {
public:
    bool Start(bool taskList) {
        shell_ = std::make_unique<Shell>();
        shell_->WriteHive(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n") +
                          (taskList ? "" : "\"TaskList\"=dword:00000000\n"));
        if (!shell_->Start()) return false;
        bar_ = x_.FormWindow(shell_->Pid(), "MainForm");
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_.Conn(), x_.Root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_.Conn());
        return bar_ != 0;
    }
    void Stop() { shell_.reset(); }
    pid_t Pid() const { return shell_->Pid(); }

    QRect Button(int i, int count) {
        const QRect g = x_.RootGeometry(bar_);
        const int left = g.x() + 1 + kDateRight, right = std::min(g.x() + 1 + 1592, 1024);
        const zem::TaskLayout l = zem::LayOutTaskButtons(count, right - left);
        if (i >= l.shown) return QRect();
        return QRect(left + l.lefts[size_t(i)], g.y() + 1, l.width, 23);
    }
    QImage Pixels(const QRect& r) { return Grab(x_, x_.Root(), r); }
    QRgb At(QPoint p) {
        const QImage i = Pixels(QRect(p, QSize(1, 1)));
        return i.isNull() ? 0 : i.pixel(0, 0) & 0xffffff;
    }
    // Polls until done() holds; the time it first held.
    bool Until(const std::function<bool()>& done, Clock::time_point* when, int timeoutMs = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (done()) {
                *when = Clock::now();
                return true;
            }
        }
        return false;
    }
    // The moment the window manager's client list next changes.
    bool ListChanged(Clock::time_point* when) {
        const xcb_atom_t list = x_.Atom("_NET_CLIENT_LIST");
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(x_.Conn());
            if (!e) {
                QThread::usleep(50);
                continue;
            }
            const bool hit = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                             reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == list;
            free(e);
            if (hit) {
                *when = Clock::now();
                return true;
            }
        }
        return false;
    }
    void Drain() {
        xcb_aux_sync();
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_.Conn())) free(e);
    }
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(x_.Conn(), xcb_get_input_focus(x_.Conn()), nullptr));
    }
    void SetName(xcb_window_t w, const QByteArray& name) {
        xcb_change_property(x_.Conn(), XCB_PROP_MODE_REPLACE, w, x_.Atom("_NET_WM_NAME"),
                            x_.Atom("UTF8_STRING"), 8, uint32_t(name.size()), name.constData());
        xcb_flush(x_.Conn());
    }
    void SetIcon(xcb_window_t w, uint32_t rgb) {
        std::vector<uint32_t> data;
        for (uint32_t side : {16u, 32u}) {
            data.push_back(side);
            data.push_back(side);
            data.insert(data.end(), size_t(side) * side, 0xff000000u | rgb);
        }
        xcb_change_property(x_.Conn(), XCB_PROP_MODE_REPLACE, w, x_.Atom("_NET_WM_ICON"),
                            XCB_ATOM_CARDINAL, 32, uint32_t(data.size()), data.data());
        xcb_flush(x_.Conn());
    }
    // Columns of the title's place of a button that hold dark pixels.
    int Ink(const QRect& b) { return TitleInk(x_, b); }
    // Windows the window manager lists.
    size_t Listed() { return x_.Cardinals(x_.Root(), "_NET_CLIENT_LIST").size(); }

private:
    Xcb x_;
    std::unique_ptr<Shell> shell_;
    xcb_window_t bar_ = 0;
};

using Client = zem::x11::TestClientWindow;
std::unique_ptr<Client> Open(int i, const char* icon) {
    return std::make_unique<Client>(40 + (i % 40) * 10, 60 + (i % 40) * 10, 200, 150,
                                    QStringList{"--title", QString("W%1").arg(i), "--icon", icon});
}

int Fail(const char* what) {
    fprintf(stderr, "task list bench: %s\n", what);
    return 1;
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Map and title latencies with `open` windows already there.
// Null when done, else what was not seen.
const char* Latencies(Bench& b, int open, Stats* map, Stats* title, Stats* icon) {
    const size_t before = b.Listed();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < open; ++i) clients.push_back(Open(i, "00ff00"));
    const int count = open;
    const size_t base = before + size_t(open);
    if (!WaitFor([&] { return b.Listed() == base; }, 20000)) return "every window listed";
    WaitFor([&] { return b.At(b.Button(std::min(count, 4) - 1, count).topLeft() + QPoint(12, 11)) == 0x00ff00; }, 20000);
    std::vector<double> maps, titles;
    for (int k = 0; k < 20; ++k) {
        Clock::time_point listed, painted;
        // With 100 the new window lands in the overflow list; its effect on
        // the bar is the first window's button losing the pressed look.
        const QRect first = b.Button(0, count);
        const QPoint face(first.right() - 3, first.bottom() - 3);
        if (open > 4) {
            Run("xdotool", {"windowactivate", "--sync", "0x" + QString::number(clients[0]->Id(), 16)});
            if (!WaitFor([&] { return b.At(face) == 0xe0e0ff; })) return "the first window pressed";
        }
        b.Drain();
        {
            auto extra = Open(1000 + k, "ff00ff");
            if (!b.ListChanged(&listed)) return "the new window listed";
            const QPoint icon = b.Button(1, 2).topLeft() + QPoint(12, 11);
            const bool seen = open > 4 ? b.Until([&] { return b.At(face) == 0xc0c0ff; }, &painted)
                                       : b.Until([&] { return b.At(icon) == 0xff00ff; }, &painted);
            if (!seen) return "the new window's effect on the bar";
            maps.push_back(Ms(listed, painted));
        }
        // The extra window is gone again.
        if (!WaitFor([&] { return b.Listed() == base; })) return "the new window gone";
    }
    const QRect first = b.Button(0, count);
    const QPoint firstIcon = first.topLeft() + QPoint(12, 11);
    std::vector<double> icons;
    for (int k = 0; k < 20; ++k) {
        const uint32_t rgb = k % 2 == 0 ? 0x0000ff : 0x00ff00;
        const auto t0 = Clock::now();
        b.SetIcon(clients[0]->Id(), rgb);
        Clock::time_point painted;
        if (!b.Until([&] { return b.At(firstIcon) == rgb; }, &painted)) return "the new icon";
        icons.push_back(Ms(t0, painted));
    }
    *icon = Of(icons);
    // Titles only where the buttons have room for them.
    for (int k = 0; k < 20 && first.width() > 60; ++k) {
        // A narrow title and a wide one in turn.
        const bool wide = k % 2 == 0;
        const auto t0 = Clock::now();
        b.SetName(clients[0]->Id(), wide ? "WWWWWW" : "i");
        Clock::time_point painted;
        if (!b.Until([&] { return wide ? b.Ink(first) > 20 : b.Ink(first) < 5; }, &painted))
            return "the new title";
        titles.push_back(Ms(t0, painted));
    }
    *map = Of(maps);
    *title = Of(titles);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    Bench b;
    printf("task list latency, median / max of 20 (ms)\n");
    for (const int open : {1, 100}) {
        if (!b.Start(true)) return Fail("the shell did not start");
        Stats map, title, icon;
        if (const char* missed = Latencies(b, open, &map, &title, &icon)) return Fail(missed);
        printf("  %3d window(s): map -> bar %6.2f / %6.2f   icon -> button %6.2f / %6.2f", open,
               map.median, map.max, icon.median, icon.max);
        if (title.max > 0) printf("   title -> button %6.2f / %6.2f", title.median, title.max);
        else printf("   (buttons too narrow for titles)");
        printf("\n");
        b.Stop();
    }

    printf("idle with 20 windows open, nothing changing, over %d s (per minute)\n", seconds);
    for (const bool on : {true, false}) {
        if (!b.Start(on)) return Fail("the shell did not start");
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 20; ++i) clients.push_back(Open(i, "00ff00"));
        if (on && !WaitFor([&] { return b.At(b.Button(3, 20).topLeft() + QPoint(12, 11)) == 0x00ff00; }, 20000))
            return Fail("the buttons did not show");
        QThread::sleep(2);
        const auto l0 = zem::bench::LoadOf(b.Pid());
        QElapsedTimer t;
        t.start();
        QThread::sleep(seconds);
        const double minutes = t.nsecsElapsed() / 60e9;
        const auto l1 = zem::bench::LoadOf(b.Pid());
        printf("  task list %-4s CPU %7.1f ms/min   context switches %6.0f /min\n", on ? "on:" : "off:",
               (l1.cpuMs - l0.cpuMs) / minutes, double(l1.switches - l0.switches) / minutes);
        b.Stop();
    }
    return 0;
}
