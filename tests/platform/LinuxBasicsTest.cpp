// Small pieces of the real platform that need no display.
#include "fakes/FakePlatform.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Session.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zem::test {
namespace {

TEST(LocaleClock, TimeFormatKeepsHoursMinutesSecondsWithoutTheZone) {
    struct Case {
        const char* locale;
        const char* format;
    } cases[] = {{"en_US", "h:mm:ss AP"}, {"de_DE", "HH:mm:ss"}, {"C", "HH:mm:ss"},
                 {"ja_JP", "H時mm分ss秒"}};
    for (const Case& c : cases) {
        const QString f = LocaleClockText::TimeFormat(QLocale(c.locale));
        EXPECT_EQ(f, c.format) << c.locale << " gave " << f.toStdString();
        EXPECT_FALSE(f.contains('t')) << c.locale;
    }
}

TEST(LocaleClock, WithoutZoneDropsTheZoneItsBracketsAndBlanks) {
    struct Case {
        const char* format;
        const char* want;
    } cases[] = {{"HH:mm:ss t", "HH:mm:ss"},
                 {"t HH:mm:ss", "HH:mm:ss"},
                 {"HH:mm:ss (tttt)", "HH:mm:ss"},
                 {"h:mm:ss AP  t  x", "h:mm:ss AP x"},
                 {"HH:mm:ss(t)", "HH:mm:ss"},
                 {"HH( mm", "HH( mm"},  // a bracket with no zone stays
                 {"HH:mm:ss\u202ft", "HH:mm:ss"},  // a narrow no-break space
                 {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleClockText::WithoutZone(QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.want))
            << c.format;
    }
    // The same result as the pattern it replaces, for every locale's long format.
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(all.size(), 100);
    for (const QLocale& locale : all) {
        const QString format = locale.timeFormat(QLocale::LongFormat);
        // The pattern turns the zone, its brackets and the blanks around it into one space, and
        // trimmed() clears the ends: in "h:mm:ss AP  t  x" the middle becomes a single blank, and
        // in "HH:mm:ss (tttt)" the blank left at the end goes.
        EXPECT_EQ(LocaleClockText::WithoutZone(format),
                  QString(format).replace(zone, " ").trimmed())
            << locale.name().toStdString() << ": " << format.toStdString();
    }
}

TEST(LocaleClock, TextsAreTheLocalesOfNowAndFollowTheDay) {
    LocaleClockText clock;
    const QLocale locale = QLocale::system();
    const QString format = LocaleClockText::TimeFormat(locale);
    // Read twice so that a second boundary between the reads cannot fail it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The clock is read between two reference times, so it must equal one of them if at most
        // one second boundary falls in between: with 10:00:00 before and the tick right after,
        // both later reads give 10:00:01.
        const QString before = locale.toString(QTime::currentTime(), format);
        const QString time = clock.TimeText();
        const QString after = locale.toString(QTime::currentTime(), format);
        EXPECT_TRUE(time == before || time == after) << time.toStdString();
    }
    EXPECT_EQ(clock.DateText(), locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    // Long after a time was read the date is read anew, and stays the same text.
    QThread::msleep(80);
    EXPECT_EQ(clock.DateText(), locale.toString(QDate::currentDate(), QLocale::ShortFormat));
}

// A zone file's watch: every way of changing the file or its link is seen
// once; other names in its folder are not.
TEST(ZoneWatch, SeesEachChangeOfTheFileOrItsLinkOnce) {
    QTemporaryDir dir;
    const QString zone = dir.path() + "/localtime", a = dir.path() + "/a", b = dir.path() + "/b";
    // Truncating keeps the same file and changes its content, unlike the rename and the copy
    // below. ASSERT_TRUE inside a lambda leaves only the lambda.
    auto write = [](const QString& path, const char* text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write(a, "zone a");
    write(b, "zone b");
    ASSERT_TRUE(QFile::link(a, zone));
    ZoneFileWatch watch(QFile::encodeName(zone).toStdString());
    EXPECT_FALSE(watch.Changed());
    // Asking uses the change up: the second question must be answered no. So each step below
    // starts with nothing pending, and the steps depend on their order.
    auto expectOnce = [&](const char* how) {
        EXPECT_TRUE(watch.Changed()) << how;
        EXPECT_FALSE(watch.Changed()) << how << ", asked again";
    };
    const QByteArray zoneName = QFile::encodeName(zone);
    ASSERT_TRUE(QFile::link(b, dir.path() + "/new"));
    // QFile::rename refuses an existing target, while ::rename replaces it in one step, so the
    // name is there throughout. From here the link leads to b, and writing to a no longer counts.
    ASSERT_EQ(::rename(QFile::encodeName(dir.path() + "/new").constData(), zoneName.constData()), 0);
    expectOnce("a new link renamed over it");
    write(b, "zone b, new rules");
    expectOnce("the file it leads to rewritten");
    write(a, "zone a, new rules");
    EXPECT_FALSE(watch.Changed()) << "the file it led to before";
    write(dir.path() + "/unrelated", "x");
    QFile::remove(dir.path() + "/unrelated");
    EXPECT_FALSE(watch.Changed()) << "another name in the folder";
    // This removes the link and not the file a, which the copy then needs. QFile::copy does not
    // overwrite, so the name has to be free; afterwards it is a plain file, rewritten without any
    // link.
    ASSERT_TRUE(QFile::remove(zone));
    expectOnce("removed");
    ASSERT_TRUE(QFile::copy(a, zone));
    expectOnce("a copy put in its place");
    write(zone, "zone c");
    expectOnce("rewritten in place");
}

// Where the zone's folder cannot be watched the zone is read every time.
TEST(ZoneWatch, WithoutAWatchEveryQuestionIsAYes) {
    ZoneFileWatch watch("/nonexistent-folder-of-zembrel/localtime");
    EXPECT_TRUE(watch.Changed());
    EXPECT_TRUE(watch.Changed());
}

namespace {
// Runs body in a child with a private /etc (a bind mount in a mount
// namespace of its own); its exit code and what it writes are the result.
// Empty when the system allows no namespace here.
std::optional<std::pair<int, std::string>> WithPrivateEtc(const QString& etc,
                                                          const std::function<int(FILE*)>& body) {
    // The child reports through the pipe and its exit code. 77 is kept for a system that refuses
    // one of the steps, so body must not return it.
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        FILE* report = ::fdopen(out[1], "w");
        // The ids are read before unshare, since in a new user namespace without a map getuid and
        // getgid no longer give them.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // A mount namespace alone needs privilege; without it, a user namespace made along with it
        // gives the child the rights to mount.
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            auto put = [](const char* file, const std::string& text) {
                FILE* f = std::fopen(file, "w");
                if (!f) return false;
                const bool ok = std::fputs(text.c_str(), f) >= 0;
                return std::fclose(f) == 0 && ok;
            };
            // Without privilege the kernel takes gid_map only after setgroups is denied. With uid
            // 1000 the uid line is "0 1000 1": one id, 0 inside, 1000 outside.
            if (!put("/proc/self/setgroups", "deny") ||
                !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(77);
        }
        // Private propagation keeps the bind mount below from spreading to the system's own /etc
        // where / is shared.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        if (::mount(QFile::encodeName(etc).constData(), "/etc", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        const int code = body(report);
        // _exit does not flush stdio, so the report is flushed by hand.
        std::fflush(report);
        ::_exit(code);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    // The pipe is emptied before waitpid, as a child with a long report would otherwise block on a
    // full pipe while the parent waits. The end shows only because the parent has closed its own
    // write end.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) return std::nullopt;
    return std::make_pair(WEXITSTATUS(status), text);
}
}  // namespace

// Without TZ the zone is /etc/localtime: a new zone there shows at the next
// read, however the link is changed; with TZ set, TZ's zone stays.
TEST(LocaleClock, ANewTimeZoneShowsAtTheNextRead) {
    // The signs in Etc names are reversed: GMT-9 is nine hours ahead of UTC and GMT+5 five behind.
    // These zones have no summer time, so a fixed offset is enough.
    const QString zones = QStringLiteral("/usr/share/zoneinfo/Etc/");
    ASSERT_TRUE(QFile::exists(zones + "GMT-9")) << "needs the tzdata zones";
    QTemporaryDir etc;
    // The body runs in the child, whose gtest results the parent never sees, so it prints
    // mismatches to report and returns 1 for them, or 2 when a link or copy could not be made.
    const auto result = WithPrivateEtc(etc.path(), [&](FILE* report) {
        int failures = 0;
        ::unsetenv("TZ");
        LocaleClockText clock;
        const QLocale locale = QLocale::system();
        const QString format = LocaleClockText::TimeFormat(locale);
        auto expectOffset = [&](int hours, const char* how) {
            for (int attempt = 0; attempt < 2; ++attempt) {
                // The expected time comes from UTC plus the offset, not from local time: at
                // 20:30:00 UTC, 9 hours are 32400 seconds and give 05:30:00.
                auto at = [&] {
                    return locale.toString(QDateTime::currentDateTimeUtc().addSecs(hours * 3600).time(), format);
                };
                const QString before = at(), time = clock.TimeText(), after = at();
                if (time == before || time == after) return;
            }
            std::fprintf(report, "%s: not UTC%+d\n", how, hours);
            ++failures;
        };
        const QByteArray link = "/etc/localtime";
        if (::symlink(QFile::encodeName(zones + "UTC").constData(), link.constData()) != 0) return 2;
        expectOffset(0, "first read");
        if (::symlink(QFile::encodeName(zones + "GMT-9").constData(), "/etc/.new") != 0 ||
            ::rename("/etc/.new", link.constData()) != 0)
            return 2;
        expectOffset(9, "a new link renamed over");
        ::unlink(link.constData());
        if (::symlink(QFile::encodeName(zones + "GMT+5").constData(), link.constData()) != 0) return 2;
        expectOffset(-5, "the link made anew");
        ::unlink(link.constData());
        expectOffset(0, "no zone file");
        if (!QFile::copy(zones + "GMT-3", QString::fromLatin1(link))) return 2;
        expectOffset(3, "a copy put in place");
        ::setenv("TZ", QFile::encodeName(zones + "GMT-9").constData(), 1);
        // The file in /etc still says UTC+3 here, so 9 can come only from TZ.
        expectOffset(9, "TZ set");
        ::unlink(link.constData());
        if (::symlink(QFile::encodeName(zones + "GMT+5").constData(), link.constData()) != 0) return 2;
        expectOffset(9, "TZ set, the link changed");
        return failures ? 1 : 0;
    });
    if (!result) GTEST_SKIP() << "no mount namespace for a private /etc here";
    EXPECT_EQ(result->first, 0) << result->second;
}

// Set before the fork, so the child has the same path; files in this folder carry what happened
// there back to the parent.
QString g_marker;

struct Noisy : Form {
    explicit Noisy(FormRegistry& f) : Form(f, "Noisy") {}
    void QueryUnload(int&) override {
        QFile f(g_marker + "/unloaded");
        f.open(QIODevice::WriteOnly);
    }
};

TEST(ProcessEnd, EndsAtOnceWithoutUnloadHandlers) {
    QTemporaryDir dir;
    g_marker = dir.path();
    const pid_t child = fork();
    if (child == 0) {
        FakeShell shell;
        shell.forms.Get<Noisy>();
        X11Session x;  // none on the offscreen platform
        ExitProcessEnd end(x);
        end.EndNow();
        QFile after(g_marker + "/after");  // never reached
        after.open(QIODevice::WriteOnly);
        // Reached only if EndNow returns: 3 fails the check for 0, and _exit keeps the child from
        // running the remaining tests.
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(g_marker + "/unloaded"));
    EXPECT_FALSE(QFile::exists(g_marker + "/after"));
}

}  // namespace
}  // namespace zem::test
