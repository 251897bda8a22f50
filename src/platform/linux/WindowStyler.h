// Window styles of started programs: watches, for a few seconds, for the
// first managed top-level window whose _NET_WM_PID is the started process
// and minimises (style 2) or maximises (style 3) it through EWMH/ICCCM
// requests to the window manager, asking again while the window manager
// has not done it (a request that meets a window still being managed can be
// lost). Best effort: a program that never sets
// _NET_WM_PID, or a window manager without _NET_CLIENT_LIST, is left alone.
//
// Uses the shell's X session, which tells it when the window manager
// rewrites _NET_CLIENT_LIST: nothing here waits for the program.
#pragma once

#include <QObject>

#include <QElapsedTimer>
#include <QTimer>

#include <sys/types.h>
#include <memory>
#include <vector>

namespace zem {

class X11Session;

class WindowStyler : public QObject {
public:
    // x: the session the windows are styled through (it outlives the
    // styler); none, or one without X, styles nothing. watchMs: how long a
    // started process is watched for its window.
    explicit WindowStyler(X11Session* x, int watchMs = 8000);
    ~WindowStyler() override;

    // Style 2 or 3 for the first window of pid; other styles do nothing.
    void Watch(pid_t pid, int style);
    // Processes still being watched.
    int Pending() const { return int(watches_.size()); }
    // False when there is no X server to talk to.
    bool Available();

private:
    struct Watched {
        pid_t pid;
        int style;
        QElapsedTimer since;
        unsigned window = 0;  // found and asked for; watched until in effect
    };
    bool Connect();
    void QueueScan();
    void Scan();
    void Apply(unsigned window, int style);
    // Whether the window shows the style asked for.
    bool InEffect(unsigned window, int style);

    struct X;
    X11Session* session_;
    std::unique_ptr<X> x_;  // once connected
    int watchMs_;
    bool scanQueued_ = false;
    QTimer rescan_;
    std::vector<Watched> watches_;
};

}  // namespace zem
