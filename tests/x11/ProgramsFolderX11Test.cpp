// The Programs folder of drive C follows the installed applications while
// the shell runs: entries installed or removed after the start show there
// without a restart, and the shell itself lists nothing through GIO.
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace zem::x11 {
namespace {

void WriteEntry(const QString& path, const QString& name, const QString& categories) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nCategories=" +
             categories + "\n")
                .toUtf8());
}

// Threads of a process by name.
QStringList Threads(pid_t pid) {
    QStringList out;
    const QString task = QString("/proc/%1/task").arg(pid);
    for (const QString& t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task + "/" + t + "/comm");
        if (comm.open(QIODevice::ReadOnly)) out << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return out;
}

TEST(ProgramsFolderX11, EntriesInstalledOrRemovedWhileTheShellRunsShowWithoutARestart) {
    Shell shell;
    const QString system = shell.Home() + "/system";  // stands in for /usr/share
    WriteEntry(system + "/applications/zem-editor.desktop", "Zem Editor", "Utility;TextEditor;");
    // No system menu (XDG_CONFIG_DIRS): the category table lays the folder out.
    const std::map<QString, QString> env{{"XDG_DATA_DIRS", system},
                                         {"XDG_CONFIG_DIRS", shell.Home() + "/sysconfig"}};
    ASSERT_TRUE(shell.Start(env));
    const QString programs = shell.DataHome() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
    const QString editor = programs + "/Accessories/Zem Editor.desktop";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(editor).isSymLink(); }));
    EXPECT_EQ(QFile::symLinkTarget(editor), system + "/applications/zem-editor.desktop");

    // The user's own applications folder does not exist yet at the start.
    const QString mine = shell.DataHome() + "/applications/zem-mail.desktop";
    WriteEntry(mine, "Zem Mail", "Network;Email;");
    const QString mail = programs + "/Internet/Zem Mail.desktop";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(mail).isSymLink(); }));
    EXPECT_EQ(QFile::symLinkTarget(mail), mine);

    // A system package comes and goes.
    WriteEntry(system + "/applications/zem-paint.desktop", "Zem Paint", "Graphics;");
    EXPECT_TRUE(WaitFor([&] { return QFileInfo(programs + "/Graphics/Zem Paint.desktop").isSymLink(); }));
    QFile::remove(system + "/applications/zem-editor.desktop");
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo(editor).isSymLink(); }));
    EXPECT_TRUE(QFileInfo(mail).isSymLink());

    // The listing ran in helpers that have ended: the bar keeps no GIO
    // worker thread.
    EXPECT_TRUE(shell.Running());
    EXPECT_FALSE(Threads(shell.Pid()).contains("gmain")) << Threads(shell.Pid()).join(' ').toStdString();
}

}  // namespace
}  // namespace zem::x11
