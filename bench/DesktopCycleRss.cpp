// The shell's memory across openings and closings of the desktop window.
//
// Starts the built zembrel on $DISPLAY (an X server with a window manager,
// e.g. Xvfb + openbox) with fresh XDG folders and a desktop folder of a few
// files, clicks the bar's desktop switch on and off with a real mouse
// (xdotool) and prints the shell's resident set size (VmRSS and RssAnon from
// /proc/<pid>/status) after every block of cycles, with the growth a cycle
// from cycle 10 on: a leak shows as a straight slope. With
// ZEM_BENCH_ATTACH_S=<seconds> it prints the shell's pid and waits that long
// before the first cycle.
//
//   zembrel_desktop_cycle_bench [cycles = 200] [block = 10] [files = 20]
#include "x11/X11Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace zem::x11;

namespace {

long StatusKb(pid_t pid, const char* field) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').front().toLong();
    return -1;
}

// One opening and closing; false when the window did not come or go in time.
bool Cycle(Xcb& x, pid_t pid) {
    ClickAt(704, 12);  // the desktop switch
    if (!WaitFor([&] { return x.MappedForm(pid, "QuickDesktop") != 0; }, 8000)) return false;
    QThread::msleep(50);  // its build has ended
    ClickAt(704, 12);
    return WaitFor([&] { return x.MappedForm(pid, "QuickDesktop") == 0; }, 8000);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    const int block = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int files = argc > 3 ? std::atoi(argv[3]) : 20;
    Xcb x;
    if (!x.Ok()) {
        std::fprintf(stderr, "no X server on $DISPLAY\n");
        return 2;
    }
    Shell shell;
    const QString docs = shell.DataHome() + "/zembrel/drive_c/DOCS";
    QDir().mkpath(docs);
    static const char* exts[] = {"txt", "png", "pdf", "sh", "html"};
    for (int i = 0; i < files; ++i) {
        QFile f(docs + QString("/file%1.%2").arg(i).arg(exts[i % 5]));
        if (!f.open(QIODevice::WriteOnly)) return 2;
    }
    shell.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"DesktopPath\"=\"C:\\\\DOCS\"\n");
    if (!shell.Start()) {
        std::fprintf(stderr, "the shell did not start\n");
        return 2;
    }
    const pid_t pid = shell.Pid();
    // Time to attach a heap profiler to the shell (heaptrack -p <pid>).
    if (const int wait = qEnvironmentVariableIntValue("ZEM_BENCH_ATTACH_S")) {
        std::printf("shell pid %d\n", int(pid));
        std::fflush(stdout);
        QThread::sleep(wait);
    }
    QThread::msleep(1500);
    std::printf("after start:       VmRSS %6ld kB  RssAnon %6ld kB\n", StatusKb(pid, "VmRSS:"),
                StatusKb(pid, "RssAnon:"));
    long at10 = 0;
    for (int i = 1; i <= cycles; ++i) {
        if (!Cycle(x, pid)) {
            std::fprintf(stderr, "cycle %d did not complete\n", i);
            return 1;
        }
        if (i % block == 0) {
            QThread::msleep(300);
            const long rss = StatusKb(pid, "VmRSS:"), anon = StatusKb(pid, "RssAnon:");
            if (i == 10) at10 = anon;
            std::printf("after %4d cycles: VmRSS %6ld kB  RssAnon %6ld kB\n", i, rss, anon);
            std::fflush(stdout);
        }
    }
    if (cycles > 10 && at10 > 0) {
        const long end = StatusKb(pid, "RssAnon:");
        std::printf("RssAnon from cycle 10 to %d: %+ld kB, %.2f kB a cycle\n", cycles, end - at10,
                    double(end - at10) / (cycles - 10));
    }
    return 0;
}
