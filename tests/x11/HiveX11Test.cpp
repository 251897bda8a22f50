// The shell on a real X server with a hive the user edited by hand or made
// read-only: it starts, reads what it can, tells once, and leaves the file
// as it was.
#include "x11/X11Harness.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::x11 {
namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(HiveX11, AHandEditedOrReadOnlyHiveIsReadToldOnceAndLeftAsItIs) {
    struct Case {
        const char* what;
        QByteArray hive;
        mode_t mode;
    } cases[] = {
        // A typo line; every setting the start-up reads is there, so
        // nothing is written.
        {"a typo line",
         "REGEDIT4\r\n\r\n; mine\r\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n"
         "\"Position\" = dword:00000bb9\r\n\"StartEasy\"=dwrod:0\r\n\"StartEasy\"=dword:00000000\r\n",
         0600},
        // Read-only: StartEasy is missing, so the start-up's default cannot
        // be stored, which is told once.
        {"mode 0400",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000bb9\n", 0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell shell;
        shell.WriteHive(c.hive);  // adds the key that points the exit command at a recorder
        const QByteArray before = Read(shell.HivePath());
        ::chmod(QFile::encodeName(shell.HivePath()).constData(), c.mode);
        ASSERT_TRUE(shell.Start());
        Xcb x;
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        ASSERT_NE(bar, 0u);
        // Position 3001 twips: the bar sits 200 pixels down.
        EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).y() == 200; }, 3000))
            << "y=" << x.RootGeometry(bar).y();
        EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, shell.Pid()) == 1; }, 5000));
        QThread::msleep(300);
        EXPECT_EQ(MessageBoxes(x, shell.Pid()), 1);
        EXPECT_TRUE(shell.Running());
        EXPECT_EQ(Read(shell.HivePath()), before);
        // The end of the session stores the switches where it can; what
        // the user wrote stays.
        shell.Stop();
        const QByteArray after = Read(shell.HivePath());
        if (c.mode == 0400) {
            EXPECT_EQ(after, before);
        }
        EXPECT_TRUE(after.startsWith(before.left(before.indexOf("[HKEY")))) << after.constData();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(shell.HivePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
}

// With settings that cannot be saved, the mouse resting on Programs makes
// the first write (the Start Menu folder's default); its notice waits for
// the click the user makes next, which acts, and comes up once the menus
// are closed.
TEST(HiveX11, TheCannotSaveNoticeNeverTakesTheNextClick) {
    Shell shell;
    shell.WriteHive(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000000\n"
        "\"StartEasy\"=dword:00000000\n");
    ::chmod(QFile::encodeName(shell.HivePath()).constData(), 0400);
    Xdo({"mousemove", "1000", "740"});
    ASSERT_TRUE(shell.Start());
    Xcb x;
    const pid_t pid = shell.Pid();
    QThread::msleep(500);
    ASSERT_EQ(MessageBoxes(x, pid), 0) << "nothing written at the start";
    ClickAt(55, 12);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
    Xdo({"mousemove", "105", "245"});  // rest on Programs
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "ShortcutMain") != 0; }));
    QThread::msleep(500);
    EXPECT_EQ(MessageBoxes(x, pid), 0) << "not while the menus are open";
    ClickAt(105, 45);  // Shutdown
    EXPECT_TRUE(WaitFor([&] { return x.MappedForm(pid, "Shutdown") != 0; }))
        << "the click on the item acted";
    EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, pid) == 1; })) << "told afterwards";
    QThread::msleep(300);
    EXPECT_EQ(MessageBoxes(x, pid), 1) << "once";
    EXPECT_TRUE(shell.Running());
}

// The defaults a start writes reach the file in one commit, after the bar is
// on the screen, and are there for the next start.
TEST(HiveX11, TheStartUpsDefaultsAreOneCommit) {
    Shell shell;
    shell.WriteHive("REGEDIT4\n");  // neither Position nor StartEasy
    const QString folder = shell.ConfigHome() + "/zembrel";
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    ASSERT_TRUE(shell.Start());
    Xcb x;
    ASSERT_NE(x.FormWindow(shell.Pid(), "MainForm"), 0u);
    auto hasDefaults = [&] {
        const QByteArray hive = Read(shell.HivePath());
        return hive.contains("\"Position\"=dword:00000000") &&
               hive.contains("\"StartEasy\"=dword:00000000");
    };
    EXPECT_TRUE(WaitFor(hasDefaults, 3000)) << Read(shell.HivePath()).constData();
    QThread::msleep(300);
    int commits = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // Each commit writes a temporary file of its own name (the
            // renames alone would be merged into one event).
            if (e->len && QByteArray(e->name).startsWith(".registry.reg.tmp-")) ++commits;
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    EXPECT_EQ(commits, 1);
    shell.Stop();
    EXPECT_TRUE(hasDefaults());
}

}  // namespace
}  // namespace zem::x11
