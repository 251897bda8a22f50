// The window keeper's cost and speed on a real X server with a window
// manager ($DISPLAY) and xdotool, as the X11 suite has them.
//
//   DISPLAY=:1 build/bench/zembrel_keeper_bench [seconds] [xserver-pid]
//
// The bar sits at the bottom (8655 twips, 577 px); a client starts over the
// bar's line, from y 400 to y 600. First the keeper is off for `seconds`
// (20 by default); then it is switched on by a click on AlwaysTopSwitch, the
// client is brought back to the front, the move to y 377 is checked, and the
// next `seconds` are measured with nothing moving. For both spans it prints
// the shell's CPU time (all threads, /proc/<pid>/task/*/schedstat) and its context
// switches (voluntary + involuntary, /proc/<pid>/task/*/status: each one a
// wake-up of a thread), per minute; with an X server pid, the server's CPU
// too. Then the client is moved over the bar's line 20 times by another
// client (xdotool): the latency is the time from the ConfigureNotify of that
// move to the ConfigureNotify of the keeper's correction, both seen here on
// the client's frame, median and maximum.
#include "ProcLoad.h"
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zem::x11;

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of every thread of a process, in seconds.
double CpuSeconds(pid_t pid) { return zem::bench::LoadOf(pid).cpuMs / 1000.0; }

// Context switches of every thread of a process, and of its main thread.
struct SwitchCount {
    long all = 0, main = 0;
};
SwitchCount CountSwitches(pid_t pid) {
    return {zem::bench::LoadOf(pid).switches,
            zem::bench::Switches("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status")};
}

struct Span {
    double cpuMsPerMin = 0, serverCpuMsPerMin = -1;
    double switchesPerMin = 0, mainSwitchesPerMin = 0;
};

Span Measure(pid_t shell, pid_t server, int seconds) {
    const double s0 = CpuSeconds(shell), x0 = server > 0 ? CpuSeconds(server) : 0;
    const SwitchCount c0 = CountSwitches(shell);
    QElapsedTimer t;
    t.start();
    QThread::sleep(seconds);
    const double minutes = t.nsecsElapsed() / 60e9;
    const SwitchCount c1 = CountSwitches(shell);
    Span out;
    out.cpuMsPerMin = 1000.0 * (CpuSeconds(shell) - s0) / minutes;
    if (server > 0) out.serverCpuMsPerMin = 1000.0 * (CpuSeconds(server) - x0) / minutes;
    out.switchesPerMin = double(c1.all - c0.all) / minutes;
    out.mainSwitchesPerMin = double(c1.main - c0.main) / minutes;
    return out;
}

// The window manager's frame of a client: its ancestor just below the root.
xcb_window_t FrameOf(Xcb& x, xcb_window_t w) {
    xcb_window_t cur = w;
    for (int i = 0; i < 32; ++i) {
        xcb_query_tree_reply_t* r =
            xcb_query_tree_reply(x.Conn(), xcb_query_tree(x.Conn(), cur), nullptr);
        if (!r) return 0;
        const xcb_window_t parent = r->parent;
        free(r);
        if (parent == x.Root() || parent == XCB_NONE) return cur;
        cur = parent;
    }
    return 0;
}

// Waits for a ConfigureNotify of `frame` whose y satisfies want; its time.
bool WaitConfigure(Xcb& x, xcb_window_t frame, const std::function<bool(int)>& want,
                   Clock::time_point* when, int timeoutMs = 3000) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < until) {
        xcb_generic_event_t* e = xcb_poll_for_event(x.Conn());
        if (!e) {
            QThread::usleep(100);
            continue;
        }
        const auto now = Clock::now();
        bool hit = false;
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* c = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            hit = c->window == frame && want(c->y);
        }
        free(e);
        if (hit) {
            *when = now;
            return true;
        }
    }
    return false;
}

int Fail(const char* what) {
    fprintf(stderr, "keeper bench: %s\n", what);
    return 1;
}

void PrintSpan(const char* name, const Span& s) {
    printf("  %-11s CPU %8.1f ms/min   context switches %9.0f /min (main thread %9.0f)", name,
           s.cpuMsPerMin, s.switchesPerMin, s.mainSwitchesPerMin);
    if (s.serverCpuMsPerMin >= 0) printf("   X server CPU %8.1f ms/min", s.serverCpuMsPerMin);
    printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const pid_t server = argc > 2 ? pid_t(atoi(argv[2])) : 0;

    Shell shell;
    shell.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
                    "\"Position\"=dword:000021cf\n");
    if (!shell.Start()) return Fail("the shell did not start");
    Xcb x;
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    if (!bar) return Fail("no bar window");

    QProcess client;
    client.start(ZEMBREL_TEST_CLIENT, {"200", "400", "300", "200"});
    if (!client.waitForStarted(5000) || !client.waitForReadyRead(5000))
        return Fail("the client did not start");
    const xcb_window_t w = xcb_window_t(client.readLine().trimmed().toUInt(nullptr, 16));
    const QString hex = "0x" + QString::number(w, 16);
    if (!WaitFor([&] { return x.ActiveWindow() == w && x.Frame(w).top() == 400; }))
        return Fail("the client is not in front at y 400");

    auto activate = [&] {
        Run("xdotool", {"windowactivate", hex});
        return WaitFor([&] { return x.ActiveWindow() == w; });
    };
    auto clickSwitch = [&] {
        const QRect b = x.RootGeometry(bar);
        Run("xdotool", {"mousemove", QString::number(b.x() + 1 + 256 + 8),
                        QString::number(b.y() + 1 + 11), "click", "1"});
    };

    QThread::sleep(1);
    const Span off = Measure(shell.Pid(), server, seconds);
    if (x.ActiveWindow() != w || x.Frame(w).top() != 400) return Fail("the client moved while off");

    clickSwitch();
    if (!activate()) return Fail("the client did not come back to the front");
    if (!WaitFor([&] { return x.Frame(w).top() == 377; }))
        return Fail("the keeper did not move the client: is it on?");
    Run("xdotool", {"mousemove", "1000", "300"});
    QThread::sleep(1);
    const Span on = Measure(shell.Pid(), server, seconds);
    if (x.ActiveWindow() != w) return Fail("the client left the front while measuring");

    // Latency: the frame's moves as another client sees them.
    const xcb_window_t frame = FrameOf(x, w);
    if (!frame) return Fail("no frame");
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.Conn(), frame, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.Conn());
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        const int y = 400 + (i % 5) * 10;  // the frame's top, over the line
        while (xcb_generic_event_t* e = xcb_poll_for_event(x.Conn())) free(e);
        Run("xdotool", {"windowmove", hex, "200", QString::number(y)});
        Clock::time_point moved, placed;
        if (!WaitConfigure(x, frame, [&](int fy) { return fy == y; }, &moved))
            return Fail("the move over the line was not seen");
        if (!WaitConfigure(x, frame, [](int fy) { return fy == 377; }, &placed))
            return Fail("the keeper did not place the client back");
        latencies.push_back(std::chrono::duration<double, std::milli>(placed - moved).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = (latencies[9] + latencies[10]) / 2;

    printf("shell over %d s per span, client in front, nothing moving (per minute)\n", seconds);
    PrintSpan("keeper off:", off);
    PrintSpan("keeper on:", on);
    printf("X event -> placement, 20 moves over the bar's line: median %.2f ms, max %.2f ms\n",
           median, latencies.back());
    client.kill();
    client.waitForFinished(3000);
    return 0;
}
