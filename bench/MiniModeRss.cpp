// Memory of the running shell across collapse-and-restore cycles.
//
// Starts the built zembrel on $DISPLAY (an X server with a window manager,
// e.g. Xvfb + openbox) with fresh XDG folders, drives it with real input
// (xdotool: a double click on the empty part of the bar, then a click on the
// mini window) and prints the shell's resident set size (VmRSS from
// /proc/<pid>/status) after a warm-up and after each further block of cycles.
//
//   zembrel_bench_mini_rss [cycles per block = 100] [blocks = 2]
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace zem::x11;

namespace {

xcb_window_t Mapped(Xcb& x, pid_t pid, const QString& form) {
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.StringProperty(w, "WM_WINDOW_ROLE") == form && x.Viewable(w)) return w;
    return 0;
}

long RssKb(pid_t pid) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

void Xdo(const QStringList& args) {
    if (Run("xdotool", args) != 0) std::fprintf(stderr, "xdotool failed\n");
}

// One collapse and restore; false when a window did not appear in time.
bool Cycle(Xcb& x, pid_t pid) {
    Xdo({"mousemove", "950", "12", "click", "--repeat", "2", "--delay", "80", "1"});
    xcb_window_t mini = 0;
    if (!WaitFor([&] { return (mini = Mapped(x, pid, "MainMini")) != 0; })) return false;
    const QRect at = x.RootGeometry(mini);
    Xdo({"mousemove", QString::number(at.x() + 24), QString::number(at.y() + 3), "click", "1"});
    return WaitFor([&] { return Mapped(x, pid, "MainForm") && !Mapped(x, pid, "MainMini"); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int perBlock = argc > 1 ? std::atoi(argv[1]) : 100;
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 2;
    Xcb x;
    if (!x.Ok()) {
        std::fprintf(stderr, "no X server on $DISPLAY\n");
        return 2;
    }
    Shell shell;
    if (!shell.Start()) {
        std::fprintf(stderr, "the shell did not start\n");
        return 2;
    }
    const pid_t pid = shell.Pid();
    auto settle = [] { QThread::msleep(1500); };
    settle();
    std::printf("after start:        VmRSS %ld kB\n", RssKb(pid));
    for (int i = 0; i < 5; ++i)
        if (!Cycle(x, pid)) return 1;
    settle();
    const long base = RssKb(pid);
    std::printf("after 5 warm-up:    VmRSS %ld kB\n", base);
    for (int b = 1; b <= blocks; ++b) {
        for (int i = 0; i < perBlock; ++i) {
            if (!Cycle(x, pid)) {
                std::fprintf(stderr, "cycle %d of block %d did not complete\n", i, b);
                return 1;
            }
        }
        settle();
        const long now = RssKb(pid);
        std::printf("after %4d more:    VmRSS %ld kB (%+ld kB)\n", b * perBlock, now, now - base);
    }
    std::fflush(stdout);
    return 0;
}
