// The built program's command line without any display, and what
// `cmake --install` puts in place.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zem::test {
namespace {

// Runs the built binary as a child process with the display variables stripped and checks its exit
// code and both output streams, then installs the build tree into a temporary folder and inspects
// what lands there. The command-line tests all go through RunShell, which hands back an Outcome.
// Its code stays -1 unless the process ends normally in time, so a hang, a crash or a failed start
// never passes for an expected exit code. The install test drives cmake itself and shares no state
// with the others.
struct Outcome {
    int code = -1;
    QString out, err;
};

// Runs the shell's binary with no display of any kind, or with DISPLAY
// naming one that is not there.
Outcome RunShell(const QStringList& args, const QString& display = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen could let a Qt program start without any
    // display, so it goes along with the display names.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(name);
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(ZEMBREL_BINARY, args);
    Outcome o;
    // This is also false when the binary could not be started. The second wait below reaps the
    // killed child before p is destroyed.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

TEST(CommandLine, HelpAndVersionNeedNoDisplayAndPrintToStdout) {
    struct Case {
        QStringList args;
        const char* expected;
    } cases[] = {
        {{"--help"}, "Usage: zembrel"},
        {{"-h"}, "Usage: zembrel"},
        {{"--menu", "--help"}, "Usage: zembrel"},
        {{"--version"}, "zembrel " ZEMBREL_VERSION_TEXT "\n"},
    };
    // The expected text is only a prefix, as the help goes on after its usage line. The version's
    // prefix includes the newline, so nothing may follow the number on that line.
    for (const Case& c : cases) {
        const Outcome o = RunShell(c.args);
        const QString what = c.args.join(' ');
        EXPECT_EQ(o.code, 0) << what.toStdString() << ": " << o.err.toStdString();
        EXPECT_TRUE(o.out.startsWith(c.expected)) << what.toStdString() << ": " << o.out.toStdString();
        EXPECT_TRUE(o.err.isEmpty()) << what.toStdString() << ": " << o.err.toStdString();
    }
}

TEST(CommandLine, AnUnknownOptionIsNamedOnStderr) {
    const Outcome o = RunShell({"--frobnicate"});
    // A wrong option ends with 2, which keeps it apart from the 1 of a missing display.
    EXPECT_EQ(o.code, 2);
    EXPECT_TRUE(o.err.contains("unknown option --frobnicate")) << o.err.toStdString();
    EXPECT_TRUE(o.out.isEmpty());
}

TEST(CommandLine, WithoutADisplayTheShellSaysSoAndFails) {
    const Outcome o = RunShell({});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.startsWith("zembrel: no X display")) << o.err.toStdString();
    const Outcome menu = RunShell({"--menu"});
    EXPECT_EQ(menu.code, 1);
    EXPECT_TRUE(menu.err.startsWith("zembrel: cannot open display")) << menu.err.toStdString();
}

TEST(CommandLine, ADisplayThatIsNotThereIsNamedInOneLine) {
    // No server listens on display 4093 of this machine.
    ASSERT_FALSE(QFileInfo::exists("/tmp/.X11-unix/X4093"));
    for (const QStringList& args : {QStringList{}, QStringList{"--menu"}}) {
        const Outcome o = RunShell(args, ":4093");
        const std::string what = "[" + args.join(' ').toStdString() + "] " + o.err.toStdString();
        EXPECT_EQ(o.code, 1) << what;
        // The whole of stderr is compared, so one extra line, say a warning from Qt, fails the
        // test.
        EXPECT_EQ(o.err, "zembrel: cannot open display :4093\n") << what;
    }
}

TEST(Install, PutsTheProgramSessionEntriesManPageAndLicenceInPlace) {
    QTemporaryDir dest;
    ASSERT_TRUE(dest.isValid());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The prefix given here overrides the configured one, so relative install destinations end up
    // under dest.
    p.start("cmake", {"--install", ZEMBREL_BUILD_DIR, "--prefix", dest.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    const QString d = dest.path();
    for (const char* file : {"bin/zembrel", "bin/zembrel-session", "share/xsessions/zembrel.desktop",
                             "share/applications/zembrel.desktop", "share/man/man1/zembrel.1",
                             "share/doc/zembrel/LICENSE"})
        EXPECT_TRUE(QFileInfo::exists(d + "/" + file)) << file;
    EXPECT_TRUE(QFileInfo(d + "/bin/zembrel").isExecutable());
    EXPECT_TRUE(QFileInfo(d + "/bin/zembrel-session").isExecutable());

    QFile session(d + "/share/xsessions/zembrel.desktop");
    ASSERT_TRUE(session.open(QIODevice::ReadOnly));
    const QByteArray entry = session.readAll();
    EXPECT_TRUE(entry.contains("Type=Application"));
    // The path between the two ends depends on the prefix, so only its ends are checked: an
    // absolute start, and the script's name closing a line without arguments.
    EXPECT_TRUE(entry.contains("Exec=/")) << entry.constData();
    EXPECT_TRUE(entry.contains("/zembrel-session\n")) << entry.constData();
    QFile script(d + "/bin/zembrel-session");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QByteArray text = script.readAll();
    EXPECT_TRUE(text.startsWith("#!/bin/sh"));
    EXPECT_TRUE(text.contains("openbox"));
    EXPECT_TRUE(text.contains("shell=\"/")) << "runs the installed shell by its full path";
    // The man page's header carries the version.
    QFile man(d + "/share/man/man1/zembrel.1");
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    // Only the first line is read: the version must stand in the header, not just somewhere in the
    // page.
    EXPECT_TRUE(man.readLine().contains("\"Zembrel " ZEMBREL_VERSION_TEXT "\""));
    QFile licence(d + "/share/doc/zembrel/LICENSE");
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("The Zembrel developers"));

    // The session script is valid shell.
    EXPECT_EQ(QProcess::execute("sh", {"-n", d + "/bin/zembrel-session"}), 0);
}

}  // namespace
}  // namespace zem::test
