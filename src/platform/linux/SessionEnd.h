// The session ending from outside: SIGTERM and SIGHUP (a display manager's
// logout, `kill`) and the X connection closing (the display went away).
// Each reaches `ends` once, on the UI thread: the signals through a pipe
// their handler writes to and the event loop reads; the connection's end
// through the warning Qt gives right before it calls exit(). `ends` is
// expected not to return (it ends the program).
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace zem {

class SessionEndWatch {
public:
    explicit SessionEndWatch(std::function<void()> ends);
    ~SessionEndWatch();  // the signals' default actions again; the hook disarmed
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

    // Runs `ends`, once.
    void Ended();

private:
    std::function<void()> ends_;
    bool ending_ = false;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zem
