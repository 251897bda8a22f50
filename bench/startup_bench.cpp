// Start-up time and idle memory of the shell, beside a minimal Qt window.
//
//   DISPLAY=:1 build/bench/zembrel_startup_bench [runs]
//
// For each program: the time from fork to its first top-level window being
// viewable on the X server (median of the runs), and after 5 s idle its
// resident set (Rss) and anonymous proportional set (Pss_Anon) from
// /proc/<pid>/smaps_rollup. The minimal window is this binary run with
// --minimal: a frameless 1594 x 25 QWidget, nothing else.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct X {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_atom_t pidAtom = Intern("_NET_WM_PID");
    ~X() { xcb_disconnect(c); }
    xcb_atom_t Intern(const char* n) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    bool ViewableWindowOf(xcb_window_t w, pid_t pid) {
        auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool mine = p && xcb_get_property_value_length(p) == 4 &&
                    *static_cast<uint32_t*>(xcb_get_property_value(p)) == uint32_t(pid);
        free(p);
        if (mine) {
            auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
            mine = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            free(a);
            if (mine) return true;
        }
        auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t) return false;
        std::vector<xcb_window_t> kids(xcb_query_tree_children(t),
                                       xcb_query_tree_children(t) + xcb_query_tree_children_length(t));
        free(t);
        for (xcb_window_t k : kids)
            if (ViewableWindowOf(k, pid)) return true;
        return false;
    }
};

long Field(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = -1;
    std::string unit;
    while (in >> key) {
        if (key == std::string(name) + ":") {
            in >> value;
            return value;
        }
        std::getline(in, unit);
    }
    return -1;
}

struct Result {
    double medianMs = 0;
    long rssKb = 0, pssAnonKb = 0;
};

Result Measure(const std::function<void()>& exec, int runs) {
    X x;
    std::vector<double> times;
    Result r;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            exec();
            _exit(127);
        }
        bool up = false;
        while (Clock::now() - start < std::chrono::seconds(20)) {
            if (x.ViewableWindowOf(x.root, pid)) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (up) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (i == runs - 1 && up) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            r.rssKb = Field(pid, "Rss");
            r.pssAnonKb = Field(pid, "Pss_Anon");
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) r.medianMs = times[times.size() / 2];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--minimal") == 0) {
        QApplication app(argc, argv);
        QWidget w(nullptr, Qt::FramelessWindowHint);
        w.resize(1594, 25);
        w.show();
        return app.exec();
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir home;
    const std::string cfg = QString(home.path() + "/config").toStdString();
    const std::string data = QString(home.path() + "/data").toStdString();
    const std::string self = argv[0];

    const Result shell = Measure(
        [&] {
            setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            execl(ZEMBREL_BINARY, ZEMBREL_BINARY, static_cast<char*>(nullptr));
        },
        runs);
    const Result minimal = Measure(
        [&] { execl(self.c_str(), self.c_str(), "--minimal", static_cast<char*>(nullptr)); }, runs);

    std::printf("%-16s %14s %12s %16s\n", "program", "start->mapped", "RSS after 5s",
                "Pss_Anon after 5s");
    std::printf("%-16s %11.1f ms %9ld kB %13ld kB\n", "zembrel", shell.medianMs, shell.rssKb,
                shell.pssAnonKb);
    std::printf("%-16s %11.1f ms %9ld kB %13ld kB\n", "minimal Qt", minimal.medianMs,
                minimal.rssKb, minimal.pssAnonKb);
    std::printf("(median of %d starts each)\n", runs);
    return 0;
}
