#include "platform/linux/SessionEnd.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zem {

namespace {

// The one watch of the process, for the signal handler and the message hook.
std::atomic<int> signalPipe{-1};
SessionEndWatch* armed = nullptr;
QtMessageHandler previousHandler = nullptr;

extern "C" void OnSignal(int signo) {
    const int fd = signalPipe.load();
    if (fd < 0) return;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    (void)!::write(fd, &byte, 1);
    errno = saved;
}

// When the X server closes the connection, Qt says so in a warning on the
// UI thread and then calls exit(), which no longer lets widgets be made or
// used. The warning is the last moment the forms still work: the session
// ends there.
void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (type == QtWarningMsg && armed && text.startsWith(QLatin1String("The X11 connection broke")))
        armed->Ended();
}

}  // namespace

SessionEndWatch::SessionEndWatch(std::function<void()> ends) : ends_(std::move(ends)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
    } else {
        signalPipe.store(pipe_[1]);
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            unsigned char buf[16];
            while (::read(pipe_[0], buf, sizeof buf) > 0) {
            }
            Ended();
        });
        struct sigaction sa = {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    armed = this;
    previousHandler = qInstallMessageHandler(OnMessage);
}

SessionEndWatch::~SessionEndWatch() {
    if (armed == this) {
        armed = nullptr;
        qInstallMessageHandler(previousHandler);
    }
    if (pipe_[1] >= 0) {
        struct sigaction sa = {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
        signalPipe.store(-1);
    }
    notifier_.reset();
    for (int& fd : pipe_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void SessionEndWatch::Ended() {
    // Once: a second signal, or a warning while the session ends, is no
    // second end.
    if (ending_) return;
    ending_ = true;
    if (ends_) ends_();
}

}  // namespace zem
