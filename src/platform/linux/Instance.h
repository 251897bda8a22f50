// One shell per display. The running shell owns the X selection
// _ZEMBREL_S<screen> through a small unmapped window of its own; a second
// shell finds the owner and exits, and `zembrel --menu` sends the owner's
// window a client message (_ZEMBREL_COMMAND, data 1: the start menu).
// Checking for an owner and taking the selection happen under a server
// grab, so two shells started at once cannot both win.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zem {

class X11Session;

// Whether an X display is named at all (DISPLAY set); *why says so when not.
bool XDisplayNamed(QString* why);

// While the application object connects to the display: when Qt cannot
// reach it (its warning, then its fatal message and an abort), the shell
// says so in its own words and ends with 1. Anything else Qt says goes on
// to Qt's handler. Done() or the end of the object stops the watch.
class DisplayFailureWords {
public:
    DisplayFailureWords();
    ~DisplayFailureWords() { Done(); }
    DisplayFailureWords(const DisplayFailureWords&) = delete;
    DisplayFailureWords& operator=(const DisplayFailureWords&) = delete;
    void Done();

private:
    bool installed_ = false;
};

enum class InstanceCommand : unsigned { StartMenu = 1 };

// For `zembrel --menu`: a connection of its own, no Qt. Returns false with
// *why when no shell runs on the display.
bool SendToRunningShell(InstanceCommand command, QString* why);

class ShellInstance {
public:
    // Claims the session's display; does nothing without X. The session
    // outlives the instance.
    explicit ShellInstance(X11Session& x);
    ~ShellInstance();
    ShellInstance(const ShellInstance&) = delete;
    ShellInstance& operator=(const ShellInstance&) = delete;

    // Takes the selection unless another shell holds it. False: another
    // shell runs (*why says where).
    bool Claim(QString* why);
    // The atoms the claim on an X screen interns, to ask for ahead.
    static std::vector<std::string> AtomNames(int screenNumber);
    // Runs on the UI thread when another process asks for something.
    std::function<void(InstanceCommand)> onCommand;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
