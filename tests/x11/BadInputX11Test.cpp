// The shell on a real X server with settings it cannot use: a DesktopPath it
// cannot open (a symbolic link that loops, and, the shell running as an
// unprivileged user, a folder without read access), where the desktop window
// opens on drive C's folder as with no DesktopPath and the shell names the
// setting once on stderr; and a hive file that cannot be written, where the
// settings dialog says so and stays open.
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QThread>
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

// Windows of the shell titled "Zembrel" other than the bar: its message boxes.
int MessageBoxes(Xcb& x, pid_t pid) {
    int n = 0;
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.Viewable(w) && x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty() &&
            x.StringProperty(w, "_NET_WM_NAME") == "Zembrel")
            ++n;
    return n;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SettingsSaveX11, AHiveThatCannotBeWrittenIsToldInTheDialogWhichStaysOpen) {
    Xcb x;
    if (!x.Ok()) GTEST_SKIP() << "no X server";
    Shell shell;
    // Every setting the start-up and the menus read is there: nothing is
    // written before the save.
    shell.WriteHive("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Zembrel]\n\"Position\"=dword:00000000\n"
                    "\"StartEasy\"=dword:00000000\n\"Autorun\"=dword:00000000\n"
                    "\"StartMenuPath\"=\"C:\\\\WINDOWS\\\\Start Menu\\\\Programs\"\n");
    ASSERT_EQ(::chmod(QFile::encodeName(shell.HivePath()).constData(), 0400), 0);
    const QByteArray before = ReadBytes(shell.HivePath());
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    ClickAt(55, 12);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; }));
    Xdo({"mousemove", "105", "165"});  // rest on Settings
    xcb_window_t sub = 0;
    ASSERT_TRUE(WaitFor([&] { return (sub = x.MappedForm(pid, "SettingMain")) != 0; }));
    const QRect r = x.RootGeometry(sub);
    ClickAt(r.x() + 60, r.y() + 24 + 12);  // Zembrel settings
    xcb_window_t dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = x.MappedForm(pid, "ZemSettings")) != 0; }));
    EXPECT_EQ(MessageBoxes(x, pid), 0) << "nothing was written before the save";
    const QRect client = x.RootGeometry(dialog);
    QThread::msleep(300);
    Xdo({"key", "Tab", "Tab"});
    Xdo({"type", "--delay", "20", "C:\\WINDOWS"});
    ClickAt(client.x() + 8 + 124, client.y() + 168 + 16);  // Save settings
    EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, pid) == 1; }, 5000)) << "the dialog tells";
    QThread::msleep(300);
    EXPECT_EQ(MessageBoxes(x, pid), 1) << "told once, by the dialog alone";
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, pid) == 0; }, 3000));
    QThread::msleep(300);
    EXPECT_NE(x.MappedForm(pid, "ZemSettings"), 0u) << "the dialog stays open";
    EXPECT_EQ(ReadBytes(shell.HivePath()), before);
    EXPECT_TRUE(shell.Running());
}

}  // namespace
}  // namespace zem::x11
