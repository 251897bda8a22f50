// The session: ending from outside (SIGTERM, SIGHUP, the display closing)
// stores the switches changed in the session and ends the program as its
// own ways out end it; zembrel-session brings a session bus and a window
// manager when there are none, ends the window manager it started with the
// shell and leaves one it found alone; the autostart entries start once per
// session.
#include "helpers/RecordLog.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace zem::x11 {
namespace {

QByteArray Hive(const Shell& shell) {
    QFile f(shell.HivePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kEasyOn =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"StartEasy\"=dword:00000001\n";

// Clicks the hover switch (on at the start) and waits until it shows off.
void ClickHoverSwitch(Xcb& x, xcb_window_t bar) {
    const QRect easySwitch(9, 1, 17, 23);  // MMEasySwitch inside the bar's window
    Xdo({"mousemove", "1000", "700"});
    QImage on;
    ASSERT_TRUE(WaitFor([&] {
        const QImage a = Grab(x, bar, easySwitch);
        QThread::msleep(100);
        on = Grab(x, bar, easySwitch);
        return !on.isNull() && a == on;
    }));
    const QRect g = x.RootGeometry(bar);
    ClickAt(g.x() + 17, g.y() + 12);
    Xdo({"mousemove", "1000", "700"});
    ASSERT_TRUE(WaitFor([&] { return Grab(x, bar, easySwitch) != on; })) << "the click unticks it";
}

TEST(SessionEndX11, ASignalAfterASwitchClickStoresItAndEndsTheShell) {
    Xcb x;
    if (!x.Ok()) GTEST_SKIP() << "no X server";
    for (int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGHUP");
        Shell shell;
        shell.WriteHive(kEasyOn);
        ASSERT_TRUE(shell.Start());
        const xcb_window_t bar = x.MappedForm(shell.Pid(), "MainForm");
        ASSERT_NE(bar, 0u);
        ClickHoverSwitch(x, bar);
        ASSERT_FALSE(Hive(shell).contains("\"Autorun\"")) << "nothing stored before the end";
        kill(shell.Pid(), signo);
        int status = 0;
        ASSERT_TRUE(shell.WaitExit(5000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QByteArray hive = Hive(shell);
        EXPECT_TRUE(hive.contains("\"StartEasy\"=dword:00000000")) << hive.constData();
        EXPECT_TRUE(hive.contains("\"Autorun\"=dword:00000000")) << hive.constData();
        EXPECT_TRUE(hive.contains("\"Position\"=dword:00000000")) << hive.constData();
    }
}

// The X server going away ends the shell the same way.
TEST(SessionEndX11, TheDisplayClosingStoresTheSwitches) {
    OwnDisplay display(1024, 768);  // $DISPLAY names it while it lives: xdotool clicks there
    ASSERT_TRUE(display.Ok());
    Xcb x(display.Name());
    ASSERT_TRUE(x.Ok());
    Shell shell;
    shell.WriteHive(kEasyOn);
    ASSERT_TRUE(shell.Start({{"DISPLAY", display.Name()}}));
    const xcb_window_t bar = x.MappedForm(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    ClickHoverSwitch(x, bar);
    display.Stop();
    int status = 0;
    ASSERT_TRUE(shell.WaitExit(5000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << " signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const QByteArray hive = Hive(shell);
    EXPECT_TRUE(hive.contains("\"StartEasy\"=dword:00000000")) << hive.constData();
}

// ------------------------------------------------------------------ the session script

struct Proc {
    pid_t pid = 0, parent = 0;
    QString name;
    char state = '?';
};

// Every process, by its /proc/PID/stat.
std::map<pid_t, Proc> Processes() {
    std::map<pid_t, Proc> out;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (!ok) continue;
        QFile f("/proc/" + entry + "/stat");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() < 2) continue;
        out[pid] = {pid, pid_t(rest[1].toInt()), QString::fromUtf8(stat.mid(open + 1, close - open - 1)),
                    rest[0].isEmpty() ? '?' : rest[0][0]};
    }
    return out;
}

// A live (not ended, not a zombie) descendant of ancestor with that name; 0 when none.
pid_t Descendant(pid_t ancestor, const QString& name) {
    const auto all = Processes();
    for (const auto& [pid, p] : all) {
        if (p.name != name || p.state == 'Z') continue;
        for (pid_t up = p.parent; up > 1;) {
            if (up == ancestor) return pid;
            const auto it = all.find(up);
            if (it == all.end()) break;
            up = it->second.parent;
        }
    }
    return 0;
}

bool Alive(pid_t pid) {
    const auto all = Processes();
    const auto it = all.find(pid);
    return it != all.end() && it->second.state != 'Z';
}

QStringList Environment(pid_t pid) {
    QFile f(QString("/proc/%1/environ").arg(pid));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& v : f.readAll().split('\0'))
        if (!v.isEmpty()) out << QString::fromUtf8(v);
    return out;
}

// zembrel-session on a display of the test's own, in the shell's temporary
// home, with no session bus and no desktop named, as a display manager
// starts it; the system's autostart folder is kept out (XDG_CONFIG_DIRS).
class SessionScript {
public:
    explicit SessionScript(const Shell& home) : home_(home) {}
    ~SessionScript() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Start(const QString& display) {
        pid_ = fork();
        if (pid_ == 0) {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("XDG_CURRENT_DESKTOP");
            unsetenv("QT_QPA_PLATFORM");
            setenv("DISPLAY", display.toLocal8Bit().constData(), 1);
            setenv("HOME", QFile::encodeName(home_.Home()).constData(), 1);
            setenv("XDG_CONFIG_HOME", QFile::encodeName(home_.ConfigHome()).constData(), 1);
            setenv("XDG_DATA_HOME", QFile::encodeName(home_.DataHome()).constData(), 1);
            setenv("XDG_CONFIG_DIRS", QFile::encodeName(home_.Home() + "/sysconfig").constData(), 1);
            execl("/bin/sh", "sh", ZEMBREL_SESSION_SCRIPT, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) return false;
        Xcb x(display);
        return WaitFor([&] {
            shell_ = Descendant(pid_, "zembrel");
            return shell_ && x.MappedForm(shell_, "MainForm") != 0;
        }, 10000);
    }
    pid_t Pid() const { return pid_; }
    pid_t ShellPid() const { return shell_; }
    // Waits for the script to end; its exit status, -1 when it did not.
    int WaitExit(int ms) {
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    const Shell& home_;
    pid_t pid_ = -1, shell_ = 0;
};

// A display without a window manager: the script brings openbox and a
// session bus, the autostart entries for this desktop start once (a hidden
// one and one for another desktop not), and when the shell ends openbox
// goes too. A shell started again on the display starts none of them again.
TEST(SessionScriptX11, StartsWhatTheSessionLacksAndEndsWhatItStarted) {
    OwnDisplay display(1024, 768, QString(), false);
    ASSERT_TRUE(display.Ok());
    Shell home;
    home.WriteHive("REGEDIT4\n");
    const QString log = home.Home() + "/autostart.log";
    const QByteArray rec = QByteArray(ZEMBREL_RECORDER) + " " + QFile::encodeName(log);
    const QString autostart = home.ConfigHome() + "/autostart/";
    WriteText(autostart + "rec.desktop",
              "[Desktop Entry]\nType=Application\nName=Rec\nExec=" + rec + " started\n");
    WriteText(autostart + "hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\nExec=" + rec + " hidden\n");
    WriteText(autostart + "gnome.desktop", "[Desktop Entry]\nType=Application\nName=Gnome\n"
                                           "OnlyShowIn=GNOME;\nExec=" + rec + " gnome\n");
    // A system entry the user's copy turns off.
    WriteText(home.Home() + "/sysconfig/autostart/hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=System\nExec=" + rec + " system\n");

    SessionScript session(home);
    ASSERT_TRUE(session.Start(display.Name()));
    const pid_t shell = session.ShellPid();
    const pid_t wm = Descendant(session.Pid(), "openbox");
    EXPECT_NE(wm, 0) << "the script started openbox";
    EXPECT_NE(Descendant(session.Pid(), "dbus-daemon"), 0) << "and a session bus";
    const QStringList env = Environment(shell);
    EXPECT_TRUE(env.contains("XDG_CURRENT_DESKTOP=Zembrel")) << env.join(' ').toStdString();
    EXPECT_FALSE(env.filter(QRegularExpression("^DBUS_SESSION_BUS_ADDRESS=.+")).isEmpty());

    EXPECT_TRUE(WaitFor([&] { return test::ReadRecords(log).size() == 1; }));
    QThread::msleep(500);
    auto records = test::ReadRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, QStringList{"started"});

    kill(shell, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !Alive(shell); }));
    QElapsedTimer since;
    since.start();
    if (wm) {
        EXPECT_TRUE(WaitFor([&] { return !Alive(wm); }, 2000)) << "openbox ends with the shell";
        EXPECT_LE(since.elapsed(), 2000);
    }
    EXPECT_EQ(session.WaitExit(3000), 0);

    // The same display, the same session: a shell started again starts no
    // entry again.
    Shell again;
    again.WriteHive("REGEDIT4\n");
    ASSERT_TRUE(again.Start({{"DISPLAY", display.Name()},
                             {"XDG_CURRENT_DESKTOP", "Zembrel"},
                             {"XDG_CONFIG_HOME", home.ConfigHome()},
                             {"XDG_CONFIG_DIRS", home.Home() + "/sysconfig"}}));
    QThread::msleep(1500);
    EXPECT_EQ(test::ReadRecords(log).size(), 1u);
}

// A window manager that runs already is the session's: the script starts
// none and leaves that one running when the shell ends.
TEST(SessionScriptX11, LeavesAWindowManagerItFoundRunning) {
    OwnDisplay display(1024, 768);
    ASSERT_TRUE(display.Ok());
    Shell home;
    home.WriteHive("REGEDIT4\n");
    SessionScript session(home);
    ASSERT_TRUE(session.Start(display.Name()));
    EXPECT_EQ(Descendant(session.Pid(), "openbox"), 0);
    kill(session.ShellPid(), SIGTERM);
    EXPECT_EQ(session.WaitExit(5000), 0);
    QThread::msleep(300);
    EXPECT_TRUE(Alive(display.WindowManagerPid())) << "the window manager found running goes on";
}

}  // namespace
}  // namespace zem::x11
