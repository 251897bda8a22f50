// CPU use of the shell with the window keeper off and on, a client window in
// the foreground. Needs an X server with a window manager ($DISPLAY) and
// xdotool, as the X11 suite does.
//
//   DISPLAY=:1 build/bench/zembrel_keeper_bench [seconds] [xserver-pid]
//
// The bar sits at the bottom (8655 twips); the client starts over the bar's
// line, from y 400 to y 600. First the keeper is off for `seconds` (20 by
// default), then it is switched on by a click on AlwaysTopSwitch, the client
// is brought back to the front, the move to y 377 is checked, and the next
// `seconds` are measured. CPU is user + system time of the shell's process
// from /proc/<pid>/stat over wall time, in percent of one core; with an X
// server pid the server's own CPU over the same spans is printed too.
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace zem::x11;

namespace {

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime 14, stime 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Span {
    double shellPercent = 0, serverPercent = -1;
};

Span Measure(pid_t shell, pid_t server, int seconds) {
    const double s0 = CpuSeconds(shell), x0 = server > 0 ? CpuSeconds(server) : 0;
    QElapsedTimer t;
    t.start();
    QThread::sleep(seconds);
    const double wall = t.nsecsElapsed() / 1e9;
    Span out;
    out.shellPercent = 100.0 * (CpuSeconds(shell) - s0) / wall;
    if (server > 0) out.serverPercent = 100.0 * (CpuSeconds(server) - x0) / wall;
    return out;
}

int Fail(const char* what) {
    fprintf(stderr, "keeper bench: %s\n", what);
    return 1;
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
    QThread::sleep(1);
    const Span on = Measure(shell.Pid(), server, seconds);
    if (x.ActiveWindow() != w) return Fail("the client left the front while measuring");

    printf("shell CPU over %d s, client in front (%% of one core)\n", seconds);
    printf("  keeper off: %6.2f %%\n", off.shellPercent);
    printf("  keeper on:  %6.2f %%\n", on.shellPercent);
    if (server > 0) {
        printf("X server CPU over the same spans\n");
        printf("  keeper off: %6.2f %%\n", off.serverPercent);
        printf("  keeper on:  %6.2f %%\n", on.serverPercent);
    }
    client.kill();
    client.waitForFinished(3000);
    return 0;
}
