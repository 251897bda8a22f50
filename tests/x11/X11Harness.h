// Helpers of the X11 suite: the built shell as a child process with its own
// XDG folders, and a look at the X server through xcb.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zem::x11 {

// Polls until done() or the time is up.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// Runs a program (no shell) and returns its exit code; output into *out.
int Run(const QString& program, const QStringList& args, QString* out = nullptr,
        int timeoutMs = 10000);

// Writes a file, making its folders; a failure is a test failure.
void WriteText(const QString& path, const QByteArray& text);
// The recorder that stands in for started programs (tests/helpers/Recorder.cpp).
QByteArray Recorder();

// Runs xdotool; a failure is a test failure.
void Xdo(const QStringList& args);
// Moves the pointer to (x, y) and clicks the left button repeat times.
void ClickAt(int x, int y, int repeat = 1);

class Xcb {
public:
    Xcb();
    // A connection to another display (":5").
    explicit Xcb(const QString& display);
    ~Xcb();
    bool Ok() const { return conn_ != nullptr; }
    xcb_connection_t* Conn() const { return conn_; }
    xcb_window_t Root() const { return root_; }
    xcb_atom_t Atom(const char* name);

    // Top-level client windows of a process (by _NET_WM_PID), any depth.
    std::vector<xcb_window_t> WindowsOfPid(pid_t pid);
    // The window of a shell form (its WM_WINDOW_ROLE is the form's name).
    xcb_window_t FormWindow(pid_t pid, const QString& form);
    QString StringProperty(xcb_window_t w, const char* property);
    std::vector<QString> AtomNames(xcb_window_t w, const char* property);
    std::vector<uint32_t> Cardinals(xcb_window_t w, const char* property);
    // Geometry of the window itself (inside any frame), in root coordinates.
    QRect RootGeometry(xcb_window_t w);
    bool Viewable(xcb_window_t w);
    bool OverrideRedirect(xcb_window_t w);
    // The form's window when it is mapped, else 0.
    xcb_window_t MappedForm(pid_t pid, const QString& form);
    // The outer (frame) rectangle of a managed window in root pixels: its
    // geometry plus _NET_FRAME_EXTENTS.
    QRect Frame(xcb_window_t w);
    // _NET_ACTIVE_WINDOW, 0 when there is none.
    xcb_window_t ActiveWindow();

private:
    void Walk(xcb_window_t w, const std::function<void(xcb_window_t)>& visit);
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    std::map<std::string, xcb_atom_t> atoms_;
};

// The shell's message boxes on screen: its viewable windows titled "Zembrel"
// that are no form (a form's window has a role).
int MessageBoxes(Xcb& x, pid_t pid);
// The shell's open pop-ups (a combo box's list): its viewable windows that
// bypass the window manager and are no form.
int Popups(Xcb& x, pid_t pid);

// An X server of a test's own (Xvfb of the given size, no reset) with openbox,
// for sizes and keyboard maps the shared display does not have. While it
// lives, $DISPLAY names it, so that Xcb, Shell and xdotool made after it use
// it; the shared one is named again when it ends. openboxConfig: an rc.xml
// for openbox, or empty for its default; windowManager false: none runs;
// serverOptions: more options for Xvfb ("-extension", "Composite").
class OwnDisplay {
public:
    OwnDisplay(int width, int height, const QString& openboxConfig = QString(),
               bool windowManager = true, const QStringList& serverOptions = {});
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    // Both the server and the window manager (when asked for) are up.
    bool Ok() const { return ok_; }
    QString Name() const { return name_; }
    pid_t WindowManagerPid() const { return wm_; }
    // Ends the window manager, then the server (the display goes away).
    void Stop();

private:
    pid_t server_ = -1, wm_ = -1;
    QString name_;
    QByteArray before_;
    bool hadDisplay_ = false;
    bool ok_ = false;
};

// The shell, started from the build with a fresh config and data folder.
class Shell {
public:
    Shell();
    ~Shell();
    QString ConfigHome() const { return home_.path() + "/config"; }
    QString DataHome() const { return home_.path() + "/data"; }
    QString Home() const { return home_.path(); }
    QString HivePath() const { return ConfigHome() + "/zembrel/registry.reg"; }
    // Where the stand-in for the exit command records its runs.
    QString ExitLog() const { return home_.path() + "/exitwindows.log"; }
    // Writes a hive file before the start. Every hive the harness writes
    // points the exit command at a recorder unless the text names it itself.
    void WriteHive(const QByteArray& text);
    // Run the shell as the unprivileged user nobody (file modes bind it).
    bool asNobody = false;
    // When set, the shell's stderr goes to this file instead of the suite's.
    QString stderrPath;
    // Starts the shell and waits for its bar to be mapped.
    bool Start(const std::map<QString, QString>& extraEnv = {});
    void Stop();
    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the shell to end by itself and reaps it; false when it is
    // still running after timeoutMs. *status: its waitpid status.
    bool WaitExit(int timeoutMs, int* status = nullptr);

private:
    QTemporaryDir home_;
    pid_t pid_ = -1;
};


// A part of a window (window coordinates) as the screen shows it; a null
// image when it cannot be read.
QImage Grab(Xcb& x, xcb_window_t w, const QRect& r);
// How many columns of a task button's title place (right of its icon, root
// coordinates) hold dark pixels: how much of its title the button shows.
int TitleInk(Xcb& x, const QRect& button);
// Waits until a window shows a drawing that has come to rest: more than one
// colour, and the same picture twice 50 ms apart.
bool WaitDrawn(Xcb& x, xcb_window_t w, int timeoutMs = 3000);

}  // namespace zem::x11
