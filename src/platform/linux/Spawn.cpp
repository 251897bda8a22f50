#include "platform/linux/Spawn.h"

#include "platform/linux/NativeName.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace zem {

namespace {

constexpr unsigned kCloseRangeCloexec = 1u << 2;  // CLOSE_RANGE_CLOEXEC

// What the children tell the parent through the status pipe.
struct Message {
    int tag;  // 'P' pid of the program, 'E' errno of a failure
    int value;
};

// Only async-signal-safe calls from here on: these run between fork and exec.
void WriteMessage(int fd, int tag, int value) {
    const Message m{tag, value};
    const char* p = reinterpret_cast<const char*>(&m);
    size_t left = sizeof m;
    // A Message is two ints, far below PIPE_BUF, so the two children's messages cannot interleave
    // in the pipe.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
    }
}

// Every descriptor from 3 up closes at exec (the status pipe is among them).
void CloseOnExecFromThree() {
    // The descriptors are marked, not closed, so the status pipe can still carry an errno after
    // this. If the kernel refuses the call, the loop below marks them one by one.
    if (::syscall(SYS_close_range, 3u, ~0u, kCloseRangeCloexec) == 0) return;
    struct rlimit rl;
    long limit = 65536;
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
        long(rl.rlim_cur) < limit)
        limit = long(rl.rlim_cur);
    // With a soft limit of 1024 this goes through 3 to 1023.
    for (int fd = 3; fd < limit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void RunProgram(int statusFd, const char* path, char* const* argv, const char* dir) {
    if (const int failed = PrepareChild(dir)) {
        WriteMessage(statusFd, 'E', failed);
        ::_exit(127);
    }
    ::execve(path, argv, environ);
    WriteMessage(statusFd, 'E', errno);
    ::_exit(127);
}

}  // namespace

int PrepareChild(const char* dir) {
    ::setsid();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Exec resets caught signals by itself but keeps ignored ones ignored, hence the explicit
    // reset; SIGKILL and SIGSTOP cannot be changed.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dir && ::chdir(dir) != 0) return errno;
    const int devNull = ::open("/dev/null", O_RDONLY);
    // If descriptor 0 was closed, open returns 0 and stdin is already in place; closing it here
    // would undo that.
    if (devNull > 0) {
        ::dup2(devNull, 0);
        ::close(devNull);
    }
    CloseOnExecFromThree();
    return 0;
}

SpawnResult SpawnDetached(const QString& program, const QStringList& args, const QString& workDir) {
    SpawnResult result;
    // A relative path would be looked up from the child's working folder:
    // it names no program.
    if (!program.startsWith('/')) {
        result.error = ENOENT;
        return result;
    }
    // Everything the children need is made before the fork.
    const QByteArray path = EncodeNativeName(program);
    const QByteArray dir = QFile::encodeName(workDir);
    std::vector<QByteArray> bytes;
    bytes.push_back(path);
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    for (const QByteArray& b : bytes) {
        if (b.contains('\0')) {
            result.error = EINVAL;
            return result;
        }
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        result.error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return result;
    }
    if (middle == 0) {
        ::close(pipeFds[0]);
        const pid_t child = ::fork();
        if (child < 0) {
            WriteMessage(pipeFds[1], 'E', errno);
            ::_exit(1);
        }
        if (child == 0)
            RunProgram(pipeFds[1], path.constData(), argv.data(),
                       workDir.isEmpty() ? nullptr : dir.constData());
        WriteMessage(pipeFds[1], 'P', int(child));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Ends when both children have closed the pipe: the intermediate one by
    // exiting, the program by its exec (close-on-exec) or its failure.
    Message m;
    size_t have = 0;
    char* buf = reinterpret_cast<char*>(&m);
    while (true) {
        const ssize_t n = ::read(pipeFds[0], buf + have, sizeof m - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += size_t(n);
        if (have < sizeof m) continue;
        have = 0;
        if (m.tag == 'P') result.pid = pid_t(m.value);
        if (m.tag == 'E') result.error = m.value;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (result.error != 0) result.pid = -1;
    if (result.pid <= 0 && result.error == 0) result.error = ECHILD;
    return result;
}

}  // namespace zem
