// CPU time and wake-ups of a running process, read from /proc.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace zem::bench {

// Context switches of one task (voluntary + involuntary): each one a wake-up.
inline long Switches(const std::string& statusPath) {
    std::ifstream f(statusPath);
    std::string key;
    long total = 0, value = 0;
    while (f >> key)
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            f >> value;
            total += value;
        }
    return total;
}

struct Load {
    double cpuMs = 0;
    long switches = 0;
};

// CPU time and context switches of every thread of a process. The CPU time
// is schedstat's (nanoseconds on a CPU): /proc/<pid>/stat counts clock ticks
// of 10 ms, too coarse for a program that sleeps.
inline Load LoadOf(pid_t pid) {
    Load out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = dir + "/" + e->d_name;
        std::ifstream s(task + "/schedstat");
        unsigned long long runNs = 0;
        if (s >> runNs) out.cpuMs += double(runNs) / 1e6;
        out.switches += Switches(task + "/status");
    }
    closedir(d);
    return out;
}

}  // namespace zem::bench
