// A harmless stand-in for the programs the shell starts: appends one record
// to the file named by $ZEM_RECORD_LOG (then every argument is recorded) or
// else by its first argument, then exits.
//   pid=<pid>  cwd=<working folder>  arg=<each further argument>
//   fds=<its open descriptors>  leader=<1 when it leads its own session>
//   sigmask=<blocked signals>  sigign=<ignored signals>
//   env=<each QT_ variable of its environment, NAME=value>  end
#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    const char* log = getenv("ZEM_RECORD_LOG");
    int first = 1;
    if (!log || !*log) {
        if (argc < 2) return 2;
        log = argv[1];
        first = 2;
    }
    std::string rec = "pid=" + std::to_string(getpid()) + "\n";
    char cwd[4096];
    rec += std::string("cwd=") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (int i = first; i < argc; ++i) rec += std::string("arg=") + argv[i] + "\n";
    rec += "fds=";
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        bool firstFd = true;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || std::stoi(e->d_name) == own) continue;
            rec += (firstFd ? "" : ",") + std::string(e->d_name);
            firstFd = false;
        }
        closedir(d);
    }
    rec += "\nleader=" + std::string(getsid(0) == getpid() ? "1" : "0");
    // Signals blocked and ignored as the program found them at its start.
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    std::string mask, ignored;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&blocked, sig) == 1) mask += (mask.empty() ? "" : ",") + std::to_string(sig);
        struct sigaction sa {};
        if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN)
            ignored += (ignored.empty() ? "" : ",") + std::to_string(sig);
    }
    rec += "\nsigmask=" + mask + "\nsigign=" + ignored;
    // Qt's settings as the starter passed them on.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_", 0) == 0) rec += std::string("\nenv=") + *e;
    rec += "\nend\n";
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    const bool ok = write(fd, rec.data(), rec.size()) == ssize_t(rec.size());
    close(fd);
    return ok ? 0 : 1;
}
