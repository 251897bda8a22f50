// The hive file's cost at three sizes, side by side: the shell's start-up to
// its bar mapped, its memory, and the settings store's read and write
// latency in this process.
//
//   DISPLAY=:1 build/bench/zembrel_hive_bench [runs]
//
// Each hive holds the shell's five settings (but the row marked *), an App
// Paths key that points the
// exit command at /bin/true, and filler keys like a real export (strings,
// numbers, wrapped hex lists) up to its size: about 2 kB, 1 MB and 50 MB.
// Start-up: fork to the first top-level window of the shell viewable on the X
// server, median of the runs; VmHWM (peak resident set) and VmRSS of the shell
// 2 s after its bar is up. Read: GetRegistryValue of "Position" through a
// FileRegistry on the same file (last modified a minute ago), median of 2000
// calls after a first one (the first call is reported on its own). Write: SetRegistryValue of
// "Position", median of 5.
#include "core/basRegistry.h"
#include "platform/linux/FileRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A hive of about `bytes` bytes; without the shell's settings, a first start
// writes its defaults.
QByteArray MakeHive(qsizetype bytes, bool settings = true) {
    QByteArray out = "REGEDIT4\n\n";
    if (settings)
        out += "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
               "\"Position\"=dword:00000000\n\"StartEasy\"=dword:00000000\n\"Autorun\"=dword:00000000\n"
               "\"DesktopPath\"=\"C:\\\\WINDOWS\\\\Desktop\"\n"
               "\"StartMenuPath\"=\"C:\\\\WINDOWS\\\\Start Menu\\\\Programs\"\n\n";
    out +=
        "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
        "RUNDLL32.EXE USER.EXE,exitwindows]\n@=\"/bin/true\"\n";
    out.reserve(bytes + 4096);
    for (int k = 0; out.size() < bytes; ++k) {
        out += "\n[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\{" + QByteArray::number(k, 16) +
               "-0000-4000-8000-00aa00bb00cc}\\InprocServer32]\n";
        out += "@=\"C:\\\\WINDOWS\\\\SYSTEM\\\\module" + QByteArray::number(k) + ".dll\"\n";
        out += "\"ThreadingModel\"=\"Apartment\"\n";
        out += "\"Flags\"=dword:" + QByteArray::number(0x1000 + k, 16).rightJustified(8, '0') + "\n";
        out += "\"Data\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
               "  17,18,19,1a,1b,1c,1d,1e,1f,20\n";
    }
    return out;
}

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

long StatusKb(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

struct Startup {
    double medianMs = -1;
    long hwmKb = -1, rssKb = -1;
};

Startup MeasureStartup(const QString& home, const QByteArray& hive, int runs) {
    X x;
    Startup r;
    std::vector<double> times;
    const std::string cfg = QString(home + "/config").toStdString();
    const std::string data = QString(home + "/data").toStdString();
    for (int i = 0; i < runs; ++i) {
        QDir().mkpath(home + "/config/zembrel");
        QFile f(home + "/config/zembrel/registry.reg");
        if (!f.open(QIODevice::WriteOnly)) return r;
        f.write(hive);
        f.close();
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            execl(ZEMBREL_BINARY, ZEMBREL_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        bool up = false;
        while (Clock::now() - start < std::chrono::seconds(30)) {
            if (x.ViewableWindowOf(x.root, pid)) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (up) times.push_back(Ms(Clock::now() - start));
        if (i == runs - 1 && up) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            r.hwmKb = StatusKb(pid, "VmHWM");
            r.rssKb = StatusKb(pid, "VmRSS");
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    r.medianMs = Median(times);
    return r;
}

struct Latency {
    double firstUs = -1, readUs = -1, writeMs = -1;
};

Latency MeasureStore(const QString& dir, const QByteArray& hive) {
    const QString path = dir + "/zembrel/registry.reg";
    QDir().mkpath(dir + "/zembrel");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(hive);
    f.close();
    // A hive last changed a minute ago, as one usually is: its identity alone
    // tells whether it changed (a file changed within the last clock tick is
    // read again to be sure).
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    zem::FileRegistry reg(path);
    Latency l;
    auto t = Clock::now();
    zem::GetRegistryValue(reg, zem::HKEY_LOCAL_MACHINE, zem::kSettingsKey, "Position");
    l.firstUs = Ms(Clock::now() - t) * 1000;
    std::vector<double> reads;
    for (int i = 0; i < 2000; ++i) {
        t = Clock::now();
        zem::GetRegistryValue(reg, zem::HKEY_LOCAL_MACHINE, zem::kSettingsKey, "Position");
        reads.push_back(Ms(Clock::now() - t) * 1000);
        // Large hives: fewer calls, the median settles early.
        if (hive.size() > (4 << 20) && i >= 20) break;
    }
    l.readUs = Median(reads);
    std::vector<double> writes;
    for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        zem::SetRegistryValue(reg, zem::HKEY_LOCAL_MACHINE, zem::kSettingsKey, "Position", 100 + i);
        writes.push_back(Ms(Clock::now() - t));
    }
    l.writeMs = Median(writes);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct Size {
        const char* name;
        qsizetype bytes;
        bool settings = true;
    } sizes[] = {{"2 kB", 2 << 10}, {"1 MB", 1 << 20}, {"50 MB", 50 << 20},
                 {"50 MB*", 50 << 20, false}};

    std::printf("%-6s %10s %14s %12s %12s %12s %12s %10s\n", "hive", "bytes", "start->mapped",
                "VmHWM", "VmRSS", "first read", "read", "write");
    for (const Size& s : sizes) {
        const QByteArray hive = MakeHive(s.bytes, s.settings);
        QTemporaryDir home;
        const Startup st = MeasureStartup(home.path(), hive, runs);
        const Latency lat = MeasureStore(home.path() + "/store", hive);
        std::printf("%-6s %10lld %11.1f ms %9ld kB %9ld kB %9.1f us %9.2f us %7.1f ms\n", s.name,
                    static_cast<long long>(hive.size()), st.medianMs, st.hwmKb, st.rssKb,
                    lat.firstUs, lat.readUs, lat.writeMs);
        std::fflush(stdout);
    }
    std::printf("(*: without the shell's settings, so the start-up writes its defaults)\n");
    std::printf("(start-up: median of %d starts; memory of the last start, 2 s after the bar is "
                "up; read: one GetRegistryValue, median; write: one SetRegistryValue, median of 5)\n",
                runs);
    return 0;
}
