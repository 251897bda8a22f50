// The watch that keeps the Programs folder up to date: when it refreshes,
// with a refresh that only counts (the helper itself runs in the X11 suite).
#include "platform/linux/ProgramsWatch.h"

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace zem::test {
namespace {

constexpr int kSettleMs = 60;

// Lets events run until done() or the time is up.
bool Until(const std::function<bool()>& done, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
// Lets events run for a while (long enough for a settled change to show).
void Idle(int ms = 4 * kSettleMs) { Until([] { return false; }, ms); }

void Write(const QString& path) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("[Desktop Entry]\nType=Application\nName=X\nExec=/bin/true\n");
}

struct ProgramsWatchTest : ::testing::Test {
    QTemporaryDir tmp;
    QString Apps() const { return tmp.path() + "/share/applications"; }
    QString HomeApps() const { return tmp.path() + "/home/applications"; }
    int runs = 0;
    // A refresh that ends at once, or (held) only when released.
    bool hold = false;
    std::function<void()> release;
    ProgramsWatch::Refresh Counting() {
        return [this](std::function<void()> done) {
            ++runs;
            if (hold)
                release = done;
            else
                done();
        };
    }
};

TEST_F(ProgramsWatchTest, RefreshesOnceAfterStartThenOnEachSettledChange) {
    QDir().mkpath(Apps());
    ProgramsWatch watch({Apps()}, Counting(), 0, kSettleMs);
    EXPECT_EQ(runs, 0);  // not during start-up
    ASSERT_TRUE(Until([&] { return runs == 1; }));
    Idle();
    EXPECT_EQ(runs, 1);  // nothing changed

    // Many changes in a row (an install) bring one refresh.
    for (int i = 0; i < 20; ++i) Write(Apps() + QString("/app%1.desktop").arg(i));
    ASSERT_TRUE(Until([&] { return runs == 2; }));
    Idle();
    EXPECT_EQ(runs, 2);

    QFile::remove(Apps() + "/app3.desktop");
    ASSERT_TRUE(Until([&] { return runs == 3; }));

    // Entries in a subfolder, also one made after the start.
    Write(Apps() + "/vendor/tool.desktop");
    ASSERT_TRUE(Until([&] { return runs == 4; }));
    EXPECT_TRUE(watch.Watched().contains(Apps() + "/vendor"));
    Write(Apps() + "/vendor/other.desktop");
    EXPECT_TRUE(Until([&] { return runs == 5; }));
}

TEST_F(ProgramsWatchTest, AFolderThatAppearsLaterIsSeenOtherChangesBesideItAreNot) {
    QDir().mkpath(tmp.path() + "/home");
    ProgramsWatch watch({HomeApps()}, Counting(), 0, kSettleMs);
    ASSERT_TRUE(Until([&] { return runs == 1; }));
    EXPECT_TRUE(watch.Watched().contains(tmp.path() + "/home"));

    // Something else in the parent: no refresh.
    Write(tmp.path() + "/home/recently-used.xbel");
    QDir().mkpath(tmp.path() + "/home/zembrel");
    Idle();
    EXPECT_EQ(runs, 1);

    Write(HomeApps() + "/new.desktop");
    ASSERT_TRUE(Until([&] { return runs == 2; }));
    EXPECT_TRUE(watch.Watched().contains(HomeApps()));
    // Now the folder itself is watched.
    Write(HomeApps() + "/second.desktop");
    EXPECT_TRUE(Until([&] { return runs == 3; }));
}

TEST_F(ProgramsWatchTest, ChangesDuringARefreshBringOneMoreAfterIt) {
    QDir().mkpath(Apps());
    hold = true;
    ProgramsWatch watch({Apps()}, Counting(), 0, kSettleMs);
    ASSERT_TRUE(Until([&] { return runs == 1; }));
    Write(Apps() + "/a.desktop");
    Idle();
    Write(Apps() + "/b.desktop");
    Idle();
    EXPECT_EQ(runs, 1);  // never two at once
    hold = false;
    release();
    EXPECT_EQ(runs, 2);  // one more for both changes
    Idle();
    EXPECT_EQ(runs, 2);
}

TEST(ProgramsWatchFolders, FollowTheXdgDataFolders) {
    const bool hadHome = qEnvironmentVariableIsSet("XDG_DATA_HOME"),
               hadDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray home = qgetenv("XDG_DATA_HOME"), dirs = qgetenv("XDG_DATA_DIRS");
    struct Case {
        const char* dataHome;
        const char* dataDirs;
        QStringList folders;
    } cases[] = {
        {"/h/share", "/a:/b/", {"/h/share/applications", "/a/applications", "/b/applications"}},
        {"", "", {QDir::homePath() + "/.local/share/applications", "/usr/local/share/applications",
                  "/usr/share/applications"}},
        // Relative entries are ignored, repeated ones listed once.
        {"rel", "/a:rel2:/a", {QDir::homePath() + "/.local/share/applications", "/a/applications"}},
    };
    for (const Case& c : cases) {
        qputenv("XDG_DATA_HOME", c.dataHome);
        qputenv("XDG_DATA_DIRS", c.dataDirs);
        EXPECT_EQ(ProgramsWatch::ApplicationFolders(), c.folders) << c.dataHome << " " << c.dataDirs;
    }
    hadHome ? qputenv("XDG_DATA_HOME", home) : qunsetenv("XDG_DATA_HOME");
    hadDirs ? qputenv("XDG_DATA_DIRS", dirs) : qunsetenv("XDG_DATA_DIRS");
}

// The processes this process has started and not yet reaped (any thread's).
int Children() {
    int n = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f("/proc/self/task/" + task + "/children");
        if (f.open(QIODevice::ReadOnly)) n += int(f.readAll().split(' ').count() - 1);
    }
    return n;
}

// The benches and this suite build the platform as it comes: whatever
// program hosts it, no refresh helper starts (it would run that program
// again). Named, the refresh program is what runs, with its one argument.
TEST(PlatformRefresh, OnlyTheProgramNamedRunsAndNoneByDefault) {
    QTemporaryDir home;
    const char* vars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    QByteArray saved[4];
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        had[i] = qEnvironmentVariableIsSet(vars[i]);
        saved[i] = qgetenv(vars[i]);
        qputenv(vars[i], QFile::encodeName(home.path() + "/" + vars[i]));
    }
    const QString marker = home.path() + "/ran", helper = home.path() + "/refresh";
    {
        QFile f(helper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                QFile::encodeName(marker) + "\"\nsleep 0.3\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    X11Session x11;  // none on the offscreen platform
    {
        LinuxPlatform platform(x11);
        bool started = false;
        // Past the watch's first refresh (half a second after the start).
        Until([&] { return (started = started || Children() > 0); }, 1500);
        EXPECT_FALSE(started);
        EXPECT_FALSE(QFile::exists(marker));
    }
    {
        LinuxPlatform platform(x11, {.refreshProgram = helper});
        bool started = false;
        EXPECT_TRUE(Until([&] {
            started = started || Children() > 0;
            return started && QFile::exists(marker);
        }));
        QFile ran(marker);
        ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
        EXPECT_EQ(ran.readAll(), "--refresh-programs\n");
        EXPECT_TRUE(Until([] { return Children() == 0; }));
    }
    for (int i = 0; i < 4; ++i) had[i] ? qputenv(vars[i], saved[i]) : qunsetenv(vars[i]);
}

}  // namespace
}  // namespace zem::test
