// Small pieces of the real platform that need no display.
#include "fakes/FakePlatform.h"
#include "platform/linux/LinuxPlatform.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        ExitProcessEnd end;
        end.EndNow();
        QFile after(g_marker + "/after");  // never reached
        after.open(QIODevice::WriteOnly);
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
