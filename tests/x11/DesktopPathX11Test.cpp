// The desktop window on a real X server with a DesktopPath it cannot open:
// a symbolic link that loops, and (the shell running as an unprivileged
// user) a folder without read access. The window opens on drive C's folder
// as with no DesktopPath, and the shell names the setting once on stderr.
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zem::x11 {
namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

TEST(DesktopPathX11, AFolderThatCannotBeOpenedIsNamedOnStderrAndTheWindowShowsDriveC) {
    Xcb x;
    if (!x.Ok()) GTEST_SKIP() << "no X server";
    struct Case {
        const char* what;
        const char* setting;
        const char* why;
        bool asNobody;
    } cases[] = {
        {"a link that loops", "C:\\\\LOOP", "Path not found", false},
        {"a folder without read access", "C:\\\\LOCKED", "Path/File access error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell shell;
        const QString driveC = shell.DataHome() + "/zembrel/drive_c";
        QDir().mkpath(driveC + "/LOCKED/inside");
        ASSERT_TRUE(QFile::link(driveC + "/LOOP", driveC + "/LOOP"));
        shell.WriteHive(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"DesktopPath\"=\"") +
                        c.setting + "\"\n");
        if (c.asNobody) {
            // Everything the shell keeps is the user's; the folder is not
            // readable even by its owner.
            const QByteArray home = QFile::encodeName(shell.Home());
            ASSERT_EQ(x11::Run("/bin/chown", {"-R", "nobody:", shell.Home()}), 0);
            ::chmod(home.constData(), 0755);
            ::chmod(QFile::encodeName(driveC + "/LOCKED").constData(), 0);
            shell.asNobody = true;
        }
        const QString err = shell.Home() + "/../stderr-" + QString::number(::getpid()) + ".txt";
        shell.stderrPath = err;
        ASSERT_TRUE(shell.Start());
        ClickAt(704, 12);  // the desktop switch, as a user clicks it
        const xcb_window_t w = [&] {
            xcb_window_t found = 0;
            WaitFor([&] { return (found = x.MappedForm(shell.Pid(), "QuickDesktop")) != 0; });
            return found;
        }();
        ASSERT_NE(w, 0u);
        const QString line = QString("zembrel: cannot show the desktop folder \"%1\" (the setting "
                                     "DesktopPath): %2; showing C:\\")
                                 .arg(QString(c.setting).replace("\\\\", "\\"), c.why);
        EXPECT_TRUE(WaitFor([&] { return ReadText(err).contains(line); }, 5000))
            << ReadText(err).toStdString();
        EXPECT_EQ(ReadText(err).count("cannot show the desktop folder"), 1);
        EXPECT_TRUE(shell.Running());
        shell.Stop();
        ::chmod(QFile::encodeName(driveC + "/LOCKED").constData(), 0755);
        QFile::remove(err);
    }
}

}  // namespace
}  // namespace zem::x11
