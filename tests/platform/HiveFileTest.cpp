// The hive: REGEDIT4 text both ways, and the hive file under crashes,
// garbage, other processes and folders it may not write.
#include "core/basRegistry.h"
#include "platform/linux/FileRegistry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zem::test {
namespace {

const QString kKey = "HKEY_LOCAL_MACHINE\\Software\\Zembrel";

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QStringList Aside(const QString& dir) {
    return QDir(dir).entryList({"registry.reg.unreadable-*"}, QDir::AllEntries | QDir::Hidden);
}

TEST(Regedit4, RoundTripsEveryKindOfValue) {
    Hive h;
    h.Set(kKey, "Position", REG_DWORD, QByteArray("\x01\x0b\x00\x00", 4));
    h.Set(kKey, "Path", REG_SZ, QByteArray("C:\\WINDOWS \"quoted\"") + '\0');
    h.Set(kKey, "Ünïcode", REG_SZ, QString("Straße").toUtf8() + '\0');
    h.Set(kKey, "", REG_SZ, QByteArray("default") + '\0');
    h.Set(kKey, "Trailing", REG_SZ, QByteArray("a\0bc", 4));
    h.Set(kKey, "Lines", REG_SZ, QByteArray("a\nb") + '\0');
    h.Set(kKey, "Latin1", REG_SZ, QByteArray("\xe9\xe8") + '\0');
    h.Set(kKey, "Bin", REG_BINARY, QByteArray(200, '\x7f'));
    h.Set(kKey, "Exp", REG_EXPAND_SZ, QByteArray("%HOME%") + '\0');
    h.Set(kKey, "Empty", REG_BINARY, QByteArray());
    h.Set(kKey, "Odd", REG_DWORD, QByteArray("\x01", 1));
    h.Set(kKey, "Bom", REG_SZ, QByteArray("\xEF\xBB\xBFx") + '\0');  // found by the fuzzer
    h.Create("hkey_current_user\\Empty\\Key");
    h.Create("HKEY_CURRENT_USER\\EMPTY\\Other");
    const QByteArray text = h.Serialize();
    QString error;
    const auto back = Hive::Parse(text, &error);
    ASSERT_TRUE(back.has_value()) << error.toStdString() << "\n" << text.constData();
    EXPECT_TRUE(*back == h) << text.constData();
    EXPECT_TRUE(text.contains("\"Position\"=dword:00000b01"));
    EXPECT_TRUE(text.contains("@=\"default\""));
    EXPECT_TRUE(text.contains("\"Path\"=\"C:\\\\WINDOWS \\\"quoted\\\"\""));
    EXPECT_TRUE(text.contains("\"Trailing\"=hex(1):61,00,62,63"));
}

TEST(Regedit4, AcceptsWhatAnEditorWritesAndRefusesWhatIsNotAHive) {
    const auto ok = Hive::Parse("\xEF\xBB\xBFREGEDIT4\r\n\r\n; a comment\r\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\r\n"
                                "\"A\"=hex:01,02,\\\r\n  03\r\n\"B\"=\"x\"\r\n");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->Value(kKey, "a")->data, QByteArray("\x01\x02\x03", 3));  // names ignore case
    EXPECT_EQ(ok->Value(kKey, "B")->data, QByteArray("x") + '\0');

    const char* bad[] = {
        "",
        "garbage",
        "\x00\x01\x02",
        "REGEDIT4\n\"A\"=dword:00000001\n",  // value outside a key
        "REGEDIT4\n[HKEY_NOWHERE\\X]\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=dword:1\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=hex:zz\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=\"unterminated\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=what\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"A\"=hex(:01\n",
        "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\X]\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\xff\xfe\n",
    };
    for (const char* b : bad) EXPECT_FALSE(Hive::Parse(QByteArray(b)).has_value()) << b;
}

class HiveFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + "/zembrel";
    QString path = folder + "/registry.reg";
    QStringList problems;
    std::function<void(const QString&)> note = [this](const QString& p) { problems << p; };

    static void Put(Registry& r, const QString& name, const RegValue& v) {
        SetRegistryValue(r, HKEY_LOCAL_MACHINE, kSettingsKey, name, v);
    }
    static SettingValue Get(Registry& r, const QString& name) {
        return GetRegistryValue(r, HKEY_LOCAL_MACHINE, kSettingsKey, name);
    }
};

TEST_F(HiveFile, IsPrivateAndSeenAtOnceByOtherProcesses) {
    FileRegistry a(path), b(path);
    Put(a, "Position", 3001);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Get(b, "Position"), SettingValue(3001));

    // Another process writes; the next read here sees it, and a write here
    // keeps what the other process wrote.
    const pid_t child = fork();
    if (child == 0) {
        FileRegistry c(path);
        Put(c, "StartEasy", 2);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Get(a, "StartEasy"), SettingValue(2));
    Put(b, "Autorun", 1);
    FileRegistry fresh(path);
    EXPECT_EQ(Get(fresh, "Position"), SettingValue(3001));
    EXPECT_EQ(Get(fresh, "StartEasy"), SettingValue(2));
    EXPECT_EQ(Get(fresh, "Autorun"), SettingValue(1));
}

TEST_F(HiveFile, AKilledWriterNeverLeavesATruncatedHive) {
    {
        FileRegistry seed(path);
        Put(seed, "Position", 0);
    }
    auto* rng = QRandomGenerator::global();
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            FileRegistry w(path);
            for (int i = 0;; ++i) {
                Put(w, "Position", i);
                Put(w, "DesktopPath", QString(1 + (i % 300), QChar('a' + i % 26)));
            }
        }
        ::usleep(1000 + rng->bounded(25000));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QString error;
        const auto hive = Hive::Parse(ReadFile(path), &error);
        ASSERT_TRUE(hive.has_value()) << "round " << round << ": " << error.toStdString();
        ASSERT_NE(hive->Value(kKey, "Position"), nullptr) << "round " << round;
    }
    // A later write clears temporary files the killed writers left.
    FileRegistry after(path);
    Put(after, "Position", 1);
    EXPECT_EQ(QDir(folder).entryList({".registry.reg.tmp-*"}, QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(HiveFile, AnUnreadableHiveIsKeptAsideAndReportedOnce) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        QByteArray original;
    } cases[] = {
        {"garbage", [](const QString& p) { WriteFile(p, QByteArray("\x13\x37 not a hive \xff", 15)); },
         QByteArray("\x13\x37 not a hive \xff", 15)},
        {"directory",
         [](const QString& p) {
             QDir().mkpath(p);
             WriteFile(p + "/inside", "kept");
         },
         QByteArray()},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        const QString p = d.path() + "/zembrel/registry.reg";
        c.make(p);
        QStringList seen;
        FileRegistry reg(p, [&seen](const QString& m) { seen << m; });
        EXPECT_TRUE(Get(reg, "Position").IsEmptyText()) << c.what;
        EXPECT_TRUE(Get(reg, "StartEasy").IsEmptyText()) << c.what;
        Put(reg, "Position", 0);
        EXPECT_EQ(Get(reg, "Position"), SettingValue(0)) << c.what;
        EXPECT_EQ(seen.size(), 1) << c.what;
        const QStringList aside = Aside(d.path() + "/zembrel");
        ASSERT_EQ(aside.size(), 1) << c.what;
        const QString kept = d.path() + "/zembrel/" + aside[0];
        if (c.original.isEmpty())
            EXPECT_EQ(ReadFile(kept + "/inside"), QByteArray("kept")) << c.what;
        else
            EXPECT_EQ(ReadFile(kept), c.original) << c.what;
        EXPECT_TRUE(seen[0].contains(kept)) << seen[0].toStdString();
    }
}

// Runs body in a child process as an unprivileged user (root ignores file
// modes) and returns its exit code.
int AsNobody(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            if (!pw || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(HiveFile, AReadOnlyFolderLosesNothingAndIsReportedOnce) {
    {
        FileRegistry seed(path);
        Put(seed, "Position", 3001);
    }
    const QByteArray before = ReadFile(path);
    WriteFile(folder + "/garbage.reg", "garbage");
    // World-readable, nobody's to write.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    ::chmod(QFile::encodeName(path).constData(), 0444);
    ::chmod(QFile::encodeName(folder + "/garbage.reg").constData(), 0444);

    const int rc = AsNobody([&] {
        int messages = 0;
        FileRegistry reg(path, [&](const QString&) { ++messages; });
        if (!(Get(reg, "Position") == SettingValue(3001))) return 1;
        Put(reg, "Position", 1);
        Put(reg, "StartEasy", 1);
        if (messages != 1) return 2;
        // A garbage hive that cannot be moved aside is left alone.
        int messages2 = 0;
        FileRegistry bad(folder + "/garbage.reg", [&](const QString&) { ++messages2; });
        if (!Get(bad, "Position").IsEmptyText()) return 3;
        Put(bad, "Position", 7);
        if (!(Get(bad, "Position") == SettingValue(7))) return 4;  // kept until the end
        if (messages2 != 1) return 5;
        return 0;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(ReadFile(folder + "/garbage.reg"), QByteArray("garbage"));
}

}  // namespace
}  // namespace zem::test
