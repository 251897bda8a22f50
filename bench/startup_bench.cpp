// Start-up time, memory and idle cost of the shell beside a floor, in one run
// on the same X server, and the cost of the Programs refresh alone.
//
//   DISPLAY=:1 build/bench/zembrel_startup_bench [trials] [idle-seconds]
//   ZEMBREL_BENCH_BASELINE=<another build of zembrel>: that build too, in the
//   same turns ("baseline" rows), for a before/after in one run
//   ZEMBREL_BENCH_PANEL="<command> <args>": another panel as well (words split
//   on blanks, no shell), e.g. "tint2 -c bench/tint2-clock-seconds.conf": its
//   start-up, memory and idle beside the rest, in the same turns
//
// The floor is zembrel_floor (Floor.cpp): a frameless Qt window as wide as
// the primary screen (as the bar is) and 25 pixels high, with one text
// label, linked to Qt Widgets alone, so that it pays for fontconfig, a font
// and a buffer of the bar's size as the bar does. The programs are started
// in turns, trial by trial, so that a change in the machine's load touches
// them alike:
//   floor            the floor
//   first start      the shell with empty XDG config and data folders
//   settings on disk the shell started again on the folders of an earlier run
//   ... +500 entries the same with 500 extra desktop entries installed (an
//                    extra folder at the front of XDG_DATA_DIRS)
// "visible" is the time from fork to the first drawing into a window of the
// started process (DAMAGE), "mapped" to its first MapNotify; medians of the
// trials, and the ratio of each median to the floor's.
// Memory: Rss, Pss_Anon, Pss_Shmem (smaps_rollup) and threads 5 s after
// visible, medians of three starts. Pss_Shmem is the process's share of
// memory it shares with the X server: the drawing buffer, when Qt hands it
// over through MIT-SHM.
// Idle: the floor, the floor with its label written once a second (what Qt
// itself costs for a clock) and the shell (settings on disk, window keeper
// off as at every start) side by side for idle-seconds after 5 s of rest:
// CPU time of all threads (schedstat, ns) and context switches of all
// threads (each is a wakeup), per minute.
// Programs refresh: the listing of the installed applications (GIO) and the
// links made in drive C's Programs folder, each in a fresh process, with 50
// and 1000 installed entries: once on an empty folder, once on a folder that
// is already up to date (what each later start finds).
#include "ProcLoad.h"
#include "platform/linux/Drives.h"
#include "platform/linux/LinuxLauncher.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ------------------------------------------------------------------ X server

// Sees the first map and the first drawing of any new top-level window.
class Watch {
public:
    Watch() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const auto* ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!ext || !ext->present) return;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        damageNotify_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        pidAtom_ = Intern("_NET_WM_PID");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ok_ = true;
    }
    ~Watch() { xcb_disconnect(c_); }
    bool Ok() const { return ok_; }

    struct Times {
        double mappedMs = -1, visibleMs = -1;
    };

    // Waits until a window of pid is drawn into (at most 20 s).
    Times Until(pid_t pid, Clock::time_point start) {
        Times t;
        const auto end = start + std::chrono::seconds(20);
        while (Clock::now() < end) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const auto now = Clock::now();
                const uint8_t type = e->response_type & 0x7F;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* ce = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    if (ce->parent == root_) Follow(ce->window);
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto* me = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (me->event == me->window && t.mappedMs < 0 && Of(me->window, pid))
                        t.mappedMs = Ms(now - start);
                } else if (type == damageNotify_) {
                    const auto* de = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                    if (Of(de->drawable, pid)) t.visibleMs = Ms(now - start);
                }
                free(e);
                if (t.visibleMs >= 0) return t;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return t;  // it ended
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return t;
    }

    // Drops what earlier programs left.
    void Drain() {
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
        pids_.clear();
    }

private:
    xcb_atom_t Intern(const char* n) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    void Follow(xcb_window_t w) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(c_, xcb_generate_id(c_), w, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(c_);
    }
    bool Of(xcb_window_t w, pid_t pid) {
        auto it = pids_.find(w);
        if (it == pids_.end() || it->second == 0) {
            uint32_t value = 0;
            auto* p = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (p && xcb_get_property_value_length(p) == 4)
                value = *static_cast<uint32_t*>(xcb_get_property_value(p));
            free(p);
            it = pids_.insert_or_assign(w, value).first;
        }
        return it->second == uint32_t(pid);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
    uint8_t damageNotify_ = 0;
    bool ok_ = false;
    std::map<xcb_window_t, uint32_t> pids_;
};

// ------------------------------------------------------------------ /proc

long RollupKb(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key, rest;
    while (in >> key) {
        if (key == std::string(name) + ":") {
            long v = -1;
            in >> v;
            return v;
        }
        std::getline(in, rest);
    }
    return -1;
}

long StatusField(const std::string& file, const char* name) {
    std::ifstream in(file);
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

using zem::bench::Load;
using zem::bench::LoadOf;

// ------------------------------------------------------------------ programs

struct Program {
    std::string name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::string freshDir;  // emptied before every start (a first start)
    bool quiet = false;    // its output goes nowhere
};

void RemoveTree(const std::string& path) { QDir(QString::fromStdString(path)).removeRecursively(); }

pid_t Launch(const Program& p) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : p.env) setenv(k.c_str(), v.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        if (p.quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : p.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void End(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Started {
    pid_t pid = -1;
    Watch::Times times;
};

// Every program starts alike: the folders of a first start emptied, the
// disk's pending writes done and the machine at rest for a moment, outside
// the time measured.
Started StartAndWatch(Watch& w, const Program& p) {
    if (!p.freshDir.empty()) {
        RemoveTree(p.freshDir);
        QDir().mkpath(QString::fromStdString(p.freshDir));
    }
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    w.Drain();
    Started s;
    const auto start = Clock::now();
    s.pid = Launch(p);
    s.times = w.Until(s.pid, start);
    return s;
}

// Desktop entries of synthetic applications in <share>/applications.
void WriteEntries(const QString& share, int count) {
    const QString apps = share + "/applications";
    QDir().mkpath(apps);
    static const char* kCategories[] = {"Network;WebBrowser;", "Office;WordProcessor;",
                                        "Utility;TextEditor;", "AudioVideo;Player;",
                                        "Graphics;Viewer;", "Development;IDE;", "Game;",
                                        "System;Monitor;", "Education;", ""};
    for (int i = 0; i < count; ++i) {
        QFile f(apps + QString("/zem-synthetic-%1.desktop").arg(i, 4, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly)) continue;
        f.write(QString("[Desktop Entry]\nType=Application\nName=Synthetic Application %1\n"
                        "Comment=A desktop entry of the start-up benchmark\nExec=/bin/true %%U\n"
                        "Icon=application-x-executable\nCategories=%2\n")
                    .arg(i)
                    .arg(kCategories[i % 10])
                    .toUtf8());
    }
}

// ------------------------------------------------------------------ refresh alone

struct RefreshTimes {
    double listMs = 0, linkMs = 0;
};

// One refresh in a fresh process: GIO's listing, then the links.
RefreshTimes RefreshOnce(const QString& share, const QString& dataHome) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("XDG_DATA_DIRS", QFile::encodeName(share).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(dataHome).constData(), 1);
        const QString programs = dataHome + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
        QDir().mkpath(programs);
        RefreshTimes t;
        const auto t0 = Clock::now();
        const auto apps = zem::LinuxLauncher::InstalledApplications();
        const auto t1 = Clock::now();
        zem::RefreshProgramsFolder(programs, apps);
        const auto t2 = Clock::now();
        t.listMs = Ms(t1 - t0);
        t.linkMs = Ms(t2 - t1);
        if (write(fds[1], &t, sizeof t) != sizeof t) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    RefreshTimes t;
    if (read(fds[0], &t, sizeof t) != sizeof t) t = {-1, -1};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return t;
}

void BenchRefresh(const QString& tmp, int entries, int trials) {
    const QString share = tmp + QString("/refresh-%1/share").arg(entries);
    WriteEntries(share, entries);
    std::vector<double> firstList, firstLink, againList, againLink;
    for (int i = 0; i < trials; ++i) {
        const QString home = tmp + QString("/refresh-%1/home-%2").arg(entries).arg(i);
        const RefreshTimes a = RefreshOnce(share, home);
        const RefreshTimes b = RefreshOnce(share, home);
        firstList.push_back(a.listMs);
        firstLink.push_back(a.linkMs);
        againList.push_back(b.listMs);
        againLink.push_back(b.linkMs);
        RemoveTree(home.toStdString());
    }
    std::printf("  %5d entries  empty folder: list %6.1f + links %6.1f = %6.1f ms   "
                "up to date: list %6.1f + links %6.1f = %6.1f ms\n",
                entries, Median(firstList), Median(firstLink),
                Median(firstList) + Median(firstLink), Median(againList), Median(againLink),
                Median(againList) + Median(againLink));
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    Watch watch;
    if (!watch.Ok()) {
        std::fprintf(stderr, "needs an X server with DAMAGE on $DISPLAY\n");
        return 1;
    }
    QTemporaryDir tmpDir;
    const QString tmp = tmpDir.path();
    const std::string t = tmp.toStdString();
    WriteEntries(tmp + "/extra/share", 500);
    const std::string systemDirs =
        qEnvironmentVariableIsEmpty("XDG_DATA_DIRS") ? "/usr/local/share:/usr/share"
                                                     : qgetenv("XDG_DATA_DIRS").toStdString();
    const std::string withExtra = t + "/extra/share:" + systemDirs;
    QDir().mkpath(tmp + "/home");
    // Qt wants a private runtime folder; one of our own keeps its warning away.
    QDir().mkpath(tmp + "/runtime");
    QFile::setPermissions(tmp + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", QFile::encodeName(tmp + "/runtime").constData(), 1);

    auto shell = [&](const std::string& name, const std::string& folder, const std::string& dirs,
                     bool fresh, const std::string& binary = ZEMBREL_BINARY) {
        Program p;
        p.name = name;
        p.argv = {binary};
        p.env = {{"HOME", t + "/home"},
                 {"XDG_CONFIG_HOME", t + "/" + folder + "/config"},
                 {"XDG_DATA_HOME", t + "/" + folder + "/data"},
                 {"XDG_DATA_DIRS", dirs}};
        if (fresh) p.freshDir = t + "/" + folder;
        return p;
    };
    Program floor{"floor (Qt, 1 label)", {ZEMBREL_FLOOR}, {{"HOME", t + "/home"}}, {}};
    std::vector<Program> programs = {
        floor,
        shell("first start", "first", systemDirs, true),
        shell("settings on disk", "warm", systemDirs, false),
        shell("first, +500 entries", "first500", withExtra, true),
        shell("on disk, +500 entries", "warm500", withExtra, false),
    };
    size_t baselineIndex = 0;  // the baseline's "on disk" row
    if (const char* baseline = std::getenv("ZEMBREL_BENCH_BASELINE"); baseline && *baseline) {
        programs.push_back(shell("baseline first start", "bfirst", systemDirs, true, baseline));
        baselineIndex = programs.size();
        programs.push_back(shell("baseline on disk", "bwarm", systemDirs, false, baseline));
    }
    size_t panelIndex = 0;
    if (const char* panel = std::getenv("ZEMBREL_BENCH_PANEL"); panel && *panel) {
        Program p{"", {}, {{"HOME", t + "/home"}}, {}, true};
        QStringList words = QString::fromLocal8Bit(panel).split(' ', Qt::SkipEmptyParts);
        // Found on PATH now, so that the search is outside the time measured.
        const QString found = words.isEmpty() ? QString() : QStandardPaths::findExecutable(words[0]);
        if (found.isEmpty() && (words.isEmpty() || !words[0].contains('/'))) {
            std::fprintf(stderr, "ZEMBREL_BENCH_PANEL: no program \"%s\"\n", panel);
            return 1;
        }
        if (!found.isEmpty()) words[0] = found;
        for (const QString& word : words) p.argv.push_back(word.toStdString());
        p.name = "panel: " + p.argv[0].substr(p.argv[0].find_last_of('/') + 1);
        panelIndex = programs.size();
        programs.push_back(p);
    }
    // The folders of an earlier run for the "on disk" rows.
    for (const Program& p : programs) {
        if (!p.freshDir.empty() || p.argv[0] == floor.argv[0] || (panelIndex && &p == &programs[panelIndex]))
            continue;
        const Started s = StartAndWatch(watch, p);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        End(s.pid);
    }

    std::vector<std::vector<double>> visible(programs.size()), mapped(programs.size());
    for (int i = 0; i < trials; ++i) {
        for (size_t k = 0; k < programs.size(); ++k) {
            const Started s = StartAndWatch(watch, programs[k]);
            if (s.times.visibleMs >= 0) visible[k].push_back(s.times.visibleMs);
            if (s.times.mappedMs >= 0) mapped[k].push_back(s.times.mappedMs);
            End(s.pid);
        }
    }
    const double floorMs = Median(visible[0]);
    std::printf("start-up: fork -> mapped, fork -> visible (first drawing); median of %d\n", trials);
    std::printf("  %-24s %10s %10s %8s\n", "program", "mapped", "visible", "ratio");
    for (size_t k = 0; k < programs.size(); ++k)
        std::printf("  %-24s %7.1f ms %7.1f ms %7.2fx  (%zu/%d drawn)\n", programs[k].name.c_str(),
                    Median(mapped[k]), Median(visible[k]), Median(visible[k]) / floorMs,
                    visible[k].size(), trials);
    std::printf("  +500 entries add: first start %+.1f ms, settings on disk %+.1f ms\n",
                Median(visible[3]) - Median(visible[1]), Median(visible[4]) - Median(visible[2]));

    // A start's memory varies by some pages (which thread took which block
    // first): the median of three starts.
    constexpr int kMemoryStarts = 3;
    std::printf("memory 5 s after visible, median of %d starts\n", kMemoryStarts);
    std::printf("  %-24s %10s %12s %12s %8s\n", "program", "Rss", "Pss_Anon", "Pss_Shmem",
                "threads");
    std::vector<size_t> measured = {0, 2, 4};
    if (baselineIndex) measured.push_back(baselineIndex);
    if (panelIndex) measured.push_back(panelIndex);
    for (size_t k : measured) {
        std::vector<double> rss, anon, shmem, threads;
        for (int i = 0; i < kMemoryStarts; ++i) {
            const Started s = StartAndWatch(watch, programs[k]);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            rss.push_back(RollupKb(s.pid, "Rss"));
            anon.push_back(RollupKb(s.pid, "Pss_Anon"));
            shmem.push_back(RollupKb(s.pid, "Pss_Shmem"));
            threads.push_back(StatusField("/proc/" + std::to_string(s.pid) + "/status", "Threads"));
            End(s.pid);
        }
        std::printf("  %-24s %7.0f kB %9.0f kB %9.0f kB %8.0f   (Pss_Anon %.0f-%.0f kB)\n",
                    programs[k].name.c_str(), Median(rss), Median(anon), Median(shmem), Median(threads),
                    *std::min_element(anon.begin(), anon.end()), *std::max_element(anon.begin(), anon.end()));
    }

    std::printf("idle, window keeper off: %d s after 5 s of rest, per minute\n", idleSeconds);
    // One shell runs per display: a baseline build idles in a second round
    // beside the floors again, right after this build's round.
    // Another panel idles in the first round.
    std::vector<size_t> idleShells = {2};
    if (baselineIndex) idleShells.push_back(baselineIndex);
    for (size_t shellIndex : idleShells) {
        Program ticking = programs[0];
        ticking.name = "floor, label each 1 s";
        ticking.argv = {ZEMBREL_FLOOR, "--clock"};
        std::vector<const Program*> idle = {&programs[0], &ticking, &programs[shellIndex]};
        if (panelIndex && shellIndex == 2) idle.push_back(&programs[panelIndex]);
        std::vector<Started> started;
        for (const Program* p : idle) started.push_back(StartAndWatch(watch, *p));
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::vector<Load> before;
        for (const Started& s : started) before.push_back(LoadOf(s.pid));
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const double minutes = Ms(Clock::now() - t0) / 60000.0;
        for (size_t k = 0; k < idle.size(); ++k) {
            const Load after = LoadOf(started[k].pid);
            std::printf("  %-24s %7.1f ms CPU %7.1f wakeups\n", idle[k]->name.c_str(),
                        (after.cpuMs - before[k].cpuMs) / minutes,
                        double(after.switches - before[k].switches) / minutes);
        }
        for (const Started& s : started) End(s.pid);
    }

    std::printf("Programs refresh alone (fresh process each; median of %d)\n", trials);
    for (int n : {50, 1000}) BenchRefresh(tmp, n, trials);
    return 0;
}
