// The bar on a real X server: its window type, place and size, and the
// hive it writes on a first start.
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zem::x11 {
namespace {

TEST(TaskbarX11, FirstStartIsADockAtTheTopLeftAndWritesDefaults) {
    // No WriteHive before Start, so the shell finds no settings and has to make the hive itself.
    Shell shell;
    ASSERT_TRUE(shell.Start());
    Xcb x;
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    const auto types = x.AtomNames(bar, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(types.empty());
    // The window type property lists types in order of preference, so the dock type has to come
    // first; the states below have no order and are searched.
    EXPECT_EQ(types.front(), "_NET_WM_WINDOW_TYPE_DOCK");
    const auto states = x.AtomNames(bar, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    const QRect g = x.RootGeometry(bar);
    EXPECT_EQ(g.x(), 0);
    EXPECT_EQ(g.y(), 0);
    // As wide as the screen, 345 twips high inside a one-pixel border.
    EXPECT_EQ(g.width(), 1024);
    // At 15 twips to the pixel, 345 / 15 = 23 pixels inside, plus one border pixel above and one
    // below.
    EXPECT_EQ(g.height(), 23 + 2);

    // Read once, without waiting: the defaults have to be on disk by the time the bar's window has
    // been found.
    QFile hive(shell.HivePath());
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QByteArray text = hive.readAll();
    EXPECT_TRUE(text.contains("\"Position\"=dword:00000000")) << text.constData();
    EXPECT_TRUE(text.contains("\"StartEasy\"=dword:00000000")) << text.constData();
    // The masked bits must all be clear: mode 0600 passes, while 0644 fails on the read bits of
    // group and others.
    EXPECT_EQ(hive.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                    QFile::WriteOther),
              QFile::Permissions());
}

TEST(TaskbarX11, StoredPositionPlacesTheBar) {
    struct Case {
        const char* hive;
        // Expected top in screen pixels: 0xbb9 is 3001 twips, and 3001 / 15 = 200.07 gives 200.
        int y;
    } cases[] = {
        {"\"Position\"=dword:00000bb9", 200},  // 3001 twips
        {"\"Position\"=\"abc\"", 0},           // not a number: stays at the top
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.WriteHive(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n") + c.hive +
                        "\n");
        ASSERT_TRUE(shell.Start()) << c.hive;
        Xcb x;
        const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
        // Polled for up to three seconds, since the window can be found before it has reached its
        // stored place.
        EXPECT_TRUE(WaitFor([&] { return x.RootGeometry(bar).y() == c.y; }, 3000))
            << c.hive << " y=" << x.RootGeometry(bar).y();
        EXPECT_EQ(x.RootGeometry(bar).x(), 0);
        // The text stays as it was while the shell runs: the start writes
        // nothing over it (the end of the session stores the bar's place).
        QFile hive(shell.HivePath());
        ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
        const QByteArray text = hive.readAll();
        // Looks for the line rather than comparing the whole text, and does so before Stop, whose
        // own write could replace the value.
        EXPECT_TRUE(text.contains(c.hive)) << text.constData();
        shell.Stop();
    }
}

}  // namespace
}  // namespace zem::x11

namespace zem::x11 {
namespace {

TEST(TaskbarX11, AnUnusableHiveStillBringsTheBarUpAndIsReportedOnce) {
    struct Case {
        const char* what;
        // prepare runs before the shell starts, check after it has stopped. A failed ASSERT inside
        // either leaves only that lambda, so the loop goes on.
        std::function<void(Shell&)> prepare;
        std::function<void(Shell&)> check;
    } cases[] = {
        {"garbage",
         [](Shell& s) { s.WriteHive(QByteArray("\x01\x02garbage\xff", 11)); },
         [](Shell& s) {
             const QStringList aside = QDir(s.ConfigHome() + "/zembrel")
                                           .entryList({"registry.reg.unreadable-*"});
             ASSERT_EQ(aside.size(), 1);
             QFile kept(s.ConfigHome() + "/zembrel/" + aside[0]);
             // The 11 bytes are two control bytes, the seven letters, 0xff and the literal's
             // closing zero, so the comparison also covers an embedded null.
             ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
             // Kept byte for byte (the harness appended its exit-command key).
             EXPECT_TRUE(kept.readAll().startsWith(QByteArray("\x01\x02garbage\xff", 11)));
         }},
        {"directory",
         [](Shell& s) { QDir().mkpath(s.HivePath() + "/inner"); },
         [](Shell& s) {
             const QStringList aside = QDir(s.ConfigHome() + "/zembrel")
                                           .entryList({"registry.reg.unreadable-*"});
             ASSERT_EQ(aside.size(), 1);
             // The inner folder shows that the directory was moved aside with its contents.
             EXPECT_TRUE(QDir(s.ConfigHome() + "/zembrel/" + aside[0] + "/inner").exists());
         }},
        // A read of it would wait for a writer for good: never opened.
        {"named pipe",
         [](Shell& s) {
             // mkfifo creates no parent folders.
             QDir().mkpath(s.ConfigHome() + "/zembrel");
             ASSERT_EQ(::mkfifo(QFile::encodeName(s.HivePath()).constData(), 0600), 0);
         },
         [](Shell& s) {
             // QDir leaves pipes out of its default listing; the System filter brings them in.
             const QStringList aside =
                 QDir(s.ConfigHome() + "/zembrel")
                     .entryList({"registry.reg.unreadable-*"}, QDir::AllEntries | QDir::System);
             ASSERT_EQ(aside.size(), 1);
             struct stat st {};
             // lstat looks at the entry without opening it, so this check cannot block on the pipe
             // either.
             ASSERT_EQ(::lstat(QFile::encodeName(s.ConfigHome() + "/zembrel/" + aside[0]).constData(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
             EXPECT_TRUE(QFileInfo(s.HivePath()).isFile()) << "the start-up's defaults in a file of their own";
         }},
        {"read-only folder",
         [](Shell& s) {
             s.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n"
                         "\"DesktopPath\"=\"/home/me/Desktop\"\n");
             // Qt's permission flags use one hex digit each for owner, user, group and other:
             // 0x7755 is mode 0755, which lets another account pass through the folder.
             QFile::setPermissions(s.Home(), QFile::Permissions(0x7755));
             for (const QString& d : {s.ConfigHome(), s.DataHome()})
                 QFile::setPermissions(d, QFile::Permissions(0x7755));
             // Without write permission on the folder nothing in it can be created, renamed or
             // removed. Root is not held back by mode bits, so the case needs a shell without
             // root's rights.
             QFile::setPermissions(s.ConfigHome() + "/zembrel", QFile::Permissions(0x5555));
             QFile::setPermissions(s.HivePath(), QFile::Permissions(0x4444));
             // Copied after WriteHive, so it includes whatever the harness added, and kept outside
             // the read-only folder.
             QFile::copy(s.HivePath(), s.Home() + "/hive.before");
             s.asNobody = true;
         },
         [](Shell& s) {
             QFile hive(s.HivePath()), before(s.Home() + "/hive.before");
             ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
             ASSERT_TRUE(before.open(QIODevice::ReadOnly));
             const QByteArray text = hive.readAll();
             // Compared after Stop, so neither the start nor the end of the session may have
             // altered a byte.
             EXPECT_EQ(text, before.readAll());
             EXPECT_TRUE(text.contains("\"DesktopPath\"=\"/home/me/Desktop\""));
         }},
    };
    for (const Case& c : cases) {
        Shell shell;
        c.prepare(shell);
        ASSERT_TRUE(shell.Start()) << c.what;
        Xcb x;
        EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, shell.Pid()) == 1; }, 5000)) << c.what;
        // WaitFor returns as soon as the count is one; the pause gives a second box time to appear
        // before counting again.
        QThread::msleep(300);
        EXPECT_EQ(MessageBoxes(x, shell.Pid()), 1) << c.what;
        EXPECT_TRUE(shell.Running()) << c.what;
        shell.Stop();
        c.check(shell);
        // Gives the owner write access back after the read-only case, as files cannot be deleted
        // from a folder without it.
        QFile::setPermissions(shell.ConfigHome() + "/zembrel", QFile::Permissions(0x7700));
    }
}

}  // namespace
}  // namespace zem::x11
