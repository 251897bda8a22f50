/*
 * Drives a real shell process under an X server and watches it from outside. Shell forks the
 * binary with its own folders and environment, and the tests then find its windows through Xcb by
 * process id and role, act on them with xdotool and read their pixels back. OwnDisplay can put a
 * private server and window manager under all this; its link to the rest is the DISPLAY variable,
 * which a default Xcb reads when it connects and children inherit at fork. Nothing here is told
 * when the shell changes, so waiting is done by polling with WaitFor.
 */
#include "x11/X11Harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace zem::x11 {

// Tests the condition before the clock, so done() runs at least once even with a timeout of 0. The
// time is checked only between calls, so a slow done() can overrun it.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// Starting and finishing each get the full timeoutMs. -1 stands for not started, timed out or
// crashed; in the first two cases *out is left untouched. Error output is merged into *out.
int Run(const QString& program, const QStringList& args, QString* out, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs)) return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray Recorder() { return QByteArray(ZEMBREL_RECORDER); }

void WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // ASSERT_TRUE returns from this function only, which must therefore be void; the calling test
    // carries on after the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

void Xdo(const QStringList& args) {
    const int rc = Run("xdotool", args);
    if (rc != 0) ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << " gave " << rc;
}

void ClickAt(int x, int y, int repeat) {
    // One xdotool call does both the move and the clicks, so repeat = 2 gives two clicks 80 ms
    // apart with no process start between them.
    Xdo({"mousemove", QString::number(x), QString::number(y), "click", "--repeat",
         QString::number(repeat), "--delay", "80", "1"});
}

// ------------------------------------------------------------------ xcb

Xcb::Xcb() : Xcb(QString()) {}

Xcb::Xcb(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    // A null name makes xcb read $DISPLAY at this moment; a later change of the variable does not
    // move the connection.
    conn_ = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    // xcb_connect returns an object even when it fails, and that too must be disconnected. conn_
    // then becomes null, which is what Ok() and the destructor test.
    if (xcb_connection_has_error(conn_)) {
        xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
}

Xcb::~Xcb() {
    if (conn_) xcb_disconnect(conn_);
}

// Asks the server once for each name and then answers from atoms_. The 0 makes the server create
// an unknown atom; a failed reply is remembered as XCB_ATOM_NONE.
xcb_atom_t Xcb::Atom(const char* name) {
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name),
                                    nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    atoms_[name] = a;
    return a;
}

void Xcb::Walk(xcb_window_t w, const std::function<void(xcb_window_t)>& visit) {
    visit(w);
    auto* r = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
    // A window can vanish between being listed and being queried; its branch is then skipped and
    // the walk goes on.
    if (!r) return;
    const int n = xcb_query_tree_children_length(r);
    // The child list lives inside the reply, so it is copied before the reply is freed and the
    // recursion starts.
    std::vector<xcb_window_t> kids(xcb_query_tree_children(r), xcb_query_tree_children(r) + n);
    free(r);
    for (xcb_window_t k : kids) Walk(k, visit);
}

// Takes a property of any type as long as its format is 32, so it also serves for atoms and window
// ids. The limit of 1024 counts 32-bit units, so at most 1024 values come back. A missing property
// gives an empty list.
std::vector<uint32_t> Xcb::Cardinals(xcb_window_t w, const char* property) {
    std::vector<uint32_t> out;
    auto* r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    if (!r) return out;
    if (r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        // The length is in bytes: four frame extents arrive as 16 bytes, and 16 / 4 gives 4
        // values.
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

std::vector<xcb_window_t> Xcb::WindowsOfPid(pid_t pid) {
    std::vector<xcb_window_t> out;
    Walk(root_, [&](xcb_window_t w) {
        const auto v = Cardinals(w, "_NET_WM_PID");
        if (!v.empty() && pid_t(v[0]) == pid) out.push_back(w);
    });
    return out;
}

// The limit is again in 32-bit units, so 4096 allows 16384 bytes. A missing property and a failed
// request both give an empty string, which callers read as "no role".
QString Xcb::StringProperty(xcb_window_t w, const char* property) {
    auto* r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    if (!r) return QString();
    QString s = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                                  xcb_get_property_value_length(r));
    free(r);
    return s;
}

// Gives the first match in tree order, mapped or not; 0 is never a valid window id and means none.
xcb_window_t Xcb::FormWindow(pid_t pid, const QString& form) {
    for (xcb_window_t w : WindowsOfPid(pid))
        if (StringProperty(w, "WM_WINDOW_ROLE") == form) return w;
    return 0;
}

std::vector<QString> Xcb::AtomNames(xcb_window_t w, const char* property) {
    std::vector<QString> out;
    // Atoms are 32-bit values, so Cardinals can read them. One whose name cannot be fetched is
    // left out, so the result may be shorter than the property.
    for (uint32_t a : Cardinals(w, property)) {
        auto* r = xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, a), nullptr);
        if (!r) continue;
        out.push_back(QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r)));
        free(r);
    }
    return out;
}

QRect Xcb::RootGeometry(xcb_window_t w) {
    auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
    if (!g) return QRect();
    // The geometry reply is relative to the parent, which for a managed window may be the frame.
    // Translating the window's own (0, 0) gives root coordinates: at (4, 23) in a frame at (100,
    // 50) it yields (104, 73).
    auto* t = xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, w, root_, 0, 0),
                                              nullptr);
    QRect r(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
    free(t);
    free(g);
    return r;
}

bool Xcb::Viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
    // Viewable means that the window and all its ancestors are mapped; a mapped window in an
    // unmapped frame does not count.
    const bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return v;
}

bool Xcb::OverrideRedirect(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr);
    const bool v = a && a->override_redirect;
    free(a);
    return v;
}

// Tests the mapping inside the loop, so an unmapped window with the same role does not hide a
// mapped one found later.
xcb_window_t Xcb::MappedForm(pid_t pid, const QString& form) {
    for (xcb_window_t w : WindowsOfPid(pid))
        if (StringProperty(w, "WM_WINDOW_ROLE") == form && Viewable(w)) return w;
    return 0;
}

QRect Xcb::Frame(xcb_window_t w) {
    const QRect g = RootGeometry(w);
    const auto e = Cardinals(w, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (e.size() != 4) return g;
    // A 200x100 window at (104, 73) with extents 4, 4, 23, 4 becomes 208x127 at (100, 50).
    return g.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

xcb_window_t Xcb::ActiveWindow() {
    const auto v = Cardinals(root_, "_NET_ACTIVE_WINDOW");
    return v.empty() ? 0 : v[0];
}

int MessageBoxes(Xcb& x, pid_t pid) {
    int n = 0;
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.Viewable(w) && x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty() &&
            x.StringProperty(w, "_NET_WM_NAME") == "Zembrel")
            ++n;
    return n;
}

int Popups(Xcb& x, pid_t pid) {
    int n = 0;
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.Viewable(w) && x.OverrideRedirect(w) && x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty())
            ++n;
    return n;
}

// ------------------------------------------------------------------ own display

namespace {

// Ends a child by its id and reaps it.
void EndChild(pid_t& pid) {
    // The guard matters: kill(-1) would signal every process the suite may signal. Setting pid to
    // -1 at the end makes a second call harmless.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // waitpid gives 0 while the child still runs; its id or an error ends the wait.
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) != 0; }, 3000)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pid = -1;
}

}  // namespace

OwnDisplay::OwnDisplay(int width, int height, const QString& openboxConfig, bool windowManager,
                       const QStringList& serverOptions) {
    // Saved before the first early return, because the destructor restores DISPLAY even when the
    // start fails. ok_ stays false on each of those returns.
    const char* now = std::getenv("DISPLAY");
    hadDisplay_ = now != nullptr;
    if (now) before_ = now;
    // Xvfb picks a free display and writes its number once it listens.
    int fds[2];
    if (pipe(fds) != 0) return;
    const QByteArray size = QByteArray::number(width) + "x" + QByteArray::number(height) + "x24";
    std::vector<QByteArray> words = {"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten",
                                     "tcp", "-dpi", "96", "-noreset"};
    for (const QString& o : serverOptions) words.push_back(o.toLocal8Bit());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete here and stay unchanged
    // until the exec.
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    server_ = fork();
    if (server_ == 0) {
        // Descriptor 3 is the one named after -displayfd. If the pipe's read end was itself 3,
        // dup2 has already replaced it, and closing it would cut the server's write end.
        dup2(fds[1], 3);
        if (fds[0] != 3) close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp("Xvfb", argv.data());
        // _exit skips the exit handlers and buffered output that the forked copy shares with the
        // test process.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies without a number ends the read below
    // instead of blocking it forever.
    close(fds[1]);
    if (server_ < 0) {
        close(fds[0]);
        return;
    }
    QByteArray number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.isEmpty()) return;
    name_ = ":" + QString::fromLatin1(number);
    // Must come before the window manager is forked and before the Xcb below connects, since both
    // take the display from here.
    setenv("DISPLAY", name_.toLatin1().constData(), 1);
    if (!windowManager) {
        Xcb x;
        ok_ = x.Ok();
        return;
    }
    wm_ = fork();
    if (wm_ == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const QByteArray config = QFile::encodeName(openboxConfig);
        if (config.isEmpty())
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
        else
            execlp("openbox", "openbox", "--config-file", config.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (wm_ < 0) return;
    Xcb x;
    // A running openbox process is not enough: tests need it to have announced itself and set the
    // work area on the root window. WaitFor's default of 5 seconds applies.
    ok_ = x.Ok() && WaitFor([&] {
              return !x.Cardinals(x.Root(), "_NET_SUPPORTING_WM_CHECK").empty() &&
                     !x.Cardinals(x.Root(), "_NET_WORKAREA").empty();
          });
}

// DISPLAY keeps naming the ended server until the destructor runs.
void OwnDisplay::Stop() {
    EndChild(wm_);
    EndChild(server_);
}

OwnDisplay::~OwnDisplay() {
    Stop();
    if (hadDisplay_)
        setenv("DISPLAY", before_.constData(), 1);
    else
        unsetenv("DISPLAY");
}

// ------------------------------------------------------------------ shell

Shell::Shell() {
    QDir().mkpath(ConfigHome());
    QDir().mkpath(DataHome());
}

Shell::~Shell() { Stop(); }

void Shell::WriteHive(const QByteArray& text) {
    QDir().mkpath(ConfigHome() + "/zembrel");
    QFile f(HivePath());
    if (!f.open(QIODevice::WriteOnly)) return;
    // Private, as the shell makes it: the shell keeps an existing file's mode.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(text);
    // No test may ever power the machine off: unless the test records the
    // exit command itself, it runs a recorder that writes ExitLog().
#ifdef ZEMBREL_RECORDER
    const QByteArray recorder = QByteArray(ZEMBREL_RECORDER) + " " + QFile::encodeName(ExitLog());
#else
    const QByteArray recorder = "/bin/true";
#endif
    // The search ignores case and covers the whole text. The added block starts with a newline so
    // that it cannot join an unfinished last line.
    if (!text.toLower().contains("exitwindows"))
        f.write("\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"
                "RUNDLL32.EXE USER.EXE,exitwindows]\n@=\"" + recorder + "\"\n");
}

bool Shell::Start(const std::map<QString, QString>& extraEnv) {
    // Ensures that a start without a prepared hive still gets the recorder entry.
    if (!QFileInfo::exists(HivePath())) WriteHive("REGEDIT4\n");
    pid_ = fork();
    if (pid_ == 0) {
        setenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(DataHome()).constData(), 1);
        setenv("HOME", QFile::encodeName(Home()).constData(), 1);
        unsetenv("QT_QPA_PLATFORM");
        // The shell's own Qt defaults, unless a test passes them as a user would.
        unsetenv("QT_XCB_NO_MITSHM");
        unsetenv("QT_NO_GLIB");
        // Applied last, so a test can override the folders and restore the variables removed
        // above.
        for (const auto& [k, v] : extraEnv)
            setenv(k.toLocal8Bit().constData(), v.toLocal8Bit().constData(), 1);
        if (!stderrPath.isEmpty()) {
            // Opened before the change of user, so the file needs only the suite's rights.
            // O_CLOEXEC drops this descriptor at exec, while its copy at 2 stays open.
            const int fd = open(QFile::encodeName(stderrPath).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(125);
        }
        if (asNobody && geteuid() == 0) {
            // The group goes first, because after setuid the process may no longer change it. The
            // codes 125, 126 and 127 tell a failed redirect, user change and exec apart.
            const passwd* pw = getpwnam("nobody");
            if (!pw || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(126);
        }
        execl(ZEMBREL_BINARY, ZEMBREL_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) return false;
    const auto display = extraEnv.find("DISPLAY");
    // The watcher has to look at the display the shell was given, which extraEnv may have changed.
    Xcb x(display == extraEnv.end() ? QString() : display->second);
    // On a timeout pid_ stays set, so Stop() can still end the child.
    return WaitFor([&] {
        const xcb_window_t w = x.FormWindow(pid_, "MainForm");
        return w && x.Viewable(w);
    });
}

bool Shell::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
}

bool Shell::WaitExit(int timeoutMs, int* status) {
    if (pid_ <= 0) return false;
    int st = 0;
    if (!WaitFor([&] { return waitpid(pid_, &st, WNOHANG) == pid_; }, timeoutMs)) return false;
    // Once reaped, the number may be reused by the system; clearing it keeps Stop() from
    // signalling a stranger.
    pid_ = -1;
    if (status) *status = st;
    return true;
}

void Shell::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) != 0; }, 3000)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

QImage Grab(Xcb& x, xcb_window_t w, const QRect& r) {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(x.Conn(),
                            xcb_get_image(x.Conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(r.x()),
                                          int16_t(r.y()), uint16_t(r.width()),
                                          uint16_t(r.height()), ~0u),
                            nullptr),
        &std::free);
    if (!reply) return QImage();
    const QImage img(xcb_get_image_data(reply.get()), r.width(), r.height(), QImage::Format_RGB32);
    // The image above only borrows the reply's memory, which is freed on return; copy() gives the
    // caller its own pixels.
    return img.copy();
}

int TitleInk(Xcb& x, const QRect& b) {
    // Skips 25 pixels on the left and 4 on the right: a 160x22 button leaves a 131x18 strip. A
    // button 29 wide or less counts as 0.
    const QRect text(b.left() + 25, b.top() + 2, b.width() - 29, b.height() - 4);
    if (text.width() <= 0) return 0;
    // Reads from the root, so whatever covers the button on screen is counted too.
    const QImage img = Grab(x, x.Root(), text);
    int cols = 0;
    for (int col = 0; col < img.width(); ++col)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(col, y)) < 64) {
                ++cols;
                break;
            }
    return cols;
}

bool WaitDrawn(Xcb& x, xcb_window_t w, int timeoutMs) {
    auto flat = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int col = 0; col < img.width(); ++col)
                if (img.pixel(col, y) != img.pixel(0, 0)) return false;
        return true;
    };
    return WaitFor(
        [&] {
            // Measured anew in each round, so a window resized while waiting is still grabbed
            // whole.
            const QRect r(QPoint(0, 0), x.RootGeometry(w).size());
            const QImage a = Grab(x, w, r);
            if (a.isNull() || flat(a)) return false;
            QThread::msleep(50);
            return Grab(x, w, r) == a;
        },
        timeoutMs);
}

}  // namespace zem::x11

