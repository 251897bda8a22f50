// The launcher on a real X server with openbox: window styles of a started
// client, the Windows tools through App Paths recorders, documents opened
// through desktop entries and mimeapps.list in a temporary XDG home, a
// thousand starts without zombies or leaked descriptors, and the hint box of
// the real bar driven by real key events.
//
// The exit command is pointed at a recorder in every hive written here.
#include "helpers/RecordLog.h"
#include "platform/Errors.h"
#include "platform/Hive.h"
#include "platform/linux/LinuxLauncher.h"
#include "x11/X11Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace zem::x11 {
namespace {

using test::ReadRecords;
using test::Record;

// A hive whose exit command and extra App Paths run the recorder.
QByteArray HiveText(const QString& log, const QStringList& recordedNames = {}) {
    QByteArray text = "REGEDIT4\n\n";
    QStringList names = recordedNames;
    names << "RUNDLL32.EXE USER.EXE,exitwindows";
    for (const QString& n : names)
        text += "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" +
                n.toUtf8() + "]\n@=\"" + Recorder() + " " + log.toUtf8() + "\"\n\n";
    return text;
}

// A temporary XDG home for the launch probe (the real launcher in its own
// process, so that GIO reads this home and nothing else of the user's).
class ProbeHome {
public:
    ProbeHome() {
        QDir().mkpath(Config());
        QDir().mkpath(Data());
        WriteText(Config() + "/zembrel/registry.reg", HiveText(Log()));
    }
    QString Root() const { return dir_.path(); }
    QString Config() const { return Root() + "/config"; }
    QString Data() const { return Root() + "/data"; }
    QString Log() const { return Root() + "/record.log"; }
    void Hive(const QByteArray& text) { WriteText(Config() + "/zembrel/registry.reg", text); }
    // A desktop entry in the user's applications, and the default for a type.
    void DefaultApp(const QString& type, const QString& id, const QString& exec) {
        WriteText(Data() + "/applications/" + id,
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec.toUtf8() +
                      "\nMimeType=" + type.toUtf8() + ";\n");
        WriteText(Config() + "/mimeapps.list",
                  "[Default Applications]\n" + type.toUtf8() + "=" + id.toUtf8() + "\n");
    }
    // Runs the probe (with more environment, in a working folder when
    // given); its first output line, and what it wrote to stderr in *err.
    QString Probe(const QStringList& args, const std::map<QString, QString>& extraEnv = {},
                  const QString& workDir = QString(), QString* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", Config());
        env.insert("XDG_DATA_HOME", Data());
        env.insert("HOME", Root());
        env.remove("QT_QPA_PLATFORM");
        for (const auto& [k, v] : extraEnv) env.insert(k, v);
        p.setProcessEnvironment(env);
        if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
        p.start(ZEMBREL_LAUNCH_PROBE, args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return "timeout";
        }
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    }
    std::vector<Record> WaitRecords(size_t n, int ms = 5000) {
        WaitFor([&] { return ReadRecords(Log()).size() >= n; }, ms);
        return ReadRecords(Log());
    }

private:
    QTemporaryDir dir_;
};

QString ProbeFolder() { return QFileInfo(ZEMBREL_LAUNCH_PROBE).canonicalPath(); }

// ------------------------------------------------------------------ styles

TEST(LauncherX11, WindowStylesMaximiseAndMinimiseTheFirstWindow) {
    Xcb x;
    ASSERT_TRUE(x.Ok());
    struct Case {
        int style;
        bool maximised, minimised;
    } cases[] = {{3, true, false}, {2, false, true}, {1, false, false}};
    for (const Case& c : cases) {
        ProbeHome home;
        const QString out =
            home.Probe({"run", QString::number(c.style), QString(ZEMBREL_STYLE_CLIENT) + " 20"});
        ASSERT_TRUE(out.startsWith("pid ")) << out.toStdString();
        const pid_t pid = pid_t(out.mid(4).toLongLong());
        xcb_window_t w = 0;
        ASSERT_TRUE(WaitFor([&] {
            const auto ws = x.WindowsOfPid(pid);
            w = ws.empty() ? 0 : ws.front();
            return w != 0;
        })) << "style " << c.style;
        auto state = [&] { return x.AtomNames(w, "_NET_WM_STATE"); };
        auto has = [&](const char* atom) {
            const auto s = state();
            return std::find(s.begin(), s.end(), QString(atom)) != s.end();
        };
        auto maximised = [&] {
            return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
        };
        auto minimised = [&] {
            const auto wmState = x.Cardinals(w, "WM_STATE");
            return has("_NET_WM_STATE_HIDDEN") || (!wmState.empty() && wmState[0] == 3);
        };
        if (c.maximised) {
            EXPECT_TRUE(WaitFor(maximised, 5000)) << "style " << c.style;
        }
        if (c.minimised) {
            EXPECT_TRUE(WaitFor(minimised, 5000)) << "style " << c.style;
        }
        if (!c.maximised && !c.minimised) {
            // Mapped and managed, then left as it came up.
            EXPECT_TRUE(WaitFor([&] { return x.Viewable(w); }, 5000));
            QThread::msleep(500);
        }
        EXPECT_EQ(maximised(), c.maximised) << "style " << c.style;
        EXPECT_EQ(minimised(), c.minimised) << "style " << c.style;
        ::kill(pid, SIGTERM);
    }
}

// ------------------------------------------------------------------ tools

TEST(LauncherX11, WindowsToolsRunTheirAppPathsRecorders) {
    ProbeHome home;
    home.Hive(HiveText(home.Log(), {"EXPLORER.EXE"}));
    ASSERT_TRUE(home.Probe({"run", "1", "EXPLORER.EXE C:\\RECYCLED"}).startsWith("pid "));
    ASSERT_TRUE(home.Probe({"run", "2", "RUNDLL32.EXE USER.EXE,exitwindows"}).startsWith("pid "));
    const auto recs = home.WaitRecords(2);
    ASSERT_EQ(recs.size(), 2u);
    // The trash folder (C:\RECYCLED links to it), as a native path.
    const QString trash = QFileInfo(home.Data() + "/Trash/files").canonicalFilePath();
    ASSERT_FALSE(trash.isEmpty());
    EXPECT_EQ(recs[0].args, QStringList{trash});
    EXPECT_TRUE(recs[1].args.isEmpty());
    // What a missing tool gives: the error, nothing started.
    EXPECT_TRUE(home.Probe({"run", "1", "SCANDSKW.EXE /ALL"}).startsWith("error"));
    QThread::msleep(200);
    EXPECT_EQ(ReadRecords(home.Log()).size(), 2u);
}

// The music icon's player: a program really there through the drive map,
// else the default application for audio files (a recorder named in
// mimeapps.list), else an error whose log line says why. No system folder
// is read, so no installed player ever starts.
TEST(LauncherX11, TheMusicPlayerIsWhatIsThereElseTheAudioDefault) {
    const QString player = "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE";
    ProbeHome home;
    const std::map<QString, QString> noSystem{{"XDG_DATA_DIRS", home.Root() + "/nosys"}};
    QString err;
    EXPECT_TRUE(home.Probe({"run", "1", player}, noSystem, QString(), &err).startsWith("error"));
    EXPECT_TRUE(err.contains("no application for audio/mpeg")) << err.toStdString();
    home.DefaultApp("audio/mpeg", "zem-player.desktop", Recorder() + " " + home.Log() + " player");
    ASSERT_TRUE(home.Probe({"run", "1", player}, noSystem).startsWith("pid "));
    auto recs = home.WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args, QStringList{"player"});
    // A player installed where the path points comes first.
    const QString real = home.Data() + "/zembrel/drive_c/PROGRAM FILES/WINAMP/WINAMP.EXE";
    WriteText(real, "#!/bin/sh\nexec " + Recorder() + " " + home.Log().toUtf8() + " real\n");
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(home.Probe({"run", "1", player}, noSystem).startsWith("pid "));
    recs = home.WaitRecords(2);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].args, QStringList{"real"});
}

// ------------------------------------------------------------------ documents

TEST(LauncherX11, DocumentsOpenThroughTheirAssociations) {
    ProbeHome home;
    home.DefaultApp("text/plain", "zem-textrec.desktop", Recorder() + " " + home.Log() + " %f");
    const QString notes = home.Root() + "/notes.txt";
    WriteText(notes, "hello\n");
    // A file of drive C, named with doubled backslashes and another case.
    WriteText(home.Data() + "/zembrel/drive_c/Notes.TXT", "hello\n");
    WriteText(home.Root() + "/blob.zemunknown", QByteArray("\x00\x01\x02\x03\xff", 5));
    WriteText(home.Root() + "/launch.desktop",
              "[Desktop Entry]\nType=Application\nName=Entry\nExec=" + Recorder() + " " +
                  home.Log().toUtf8() + " from-entry\n");

    const QString opened = home.Probe({"open", notes});
    ASSERT_TRUE(opened.startsWith("result ")) << opened.toStdString();
    EXPECT_GT(opened.mid(7).toInt(), 32);
    auto recs = home.WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args, QStringList{notes});
    EXPECT_EQ(recs[0].cwd, ProbeFolder());

    const QString windows = home.Probe({"open", "C:\\\\notes.txt"});
    EXPECT_GT(windows.mid(7).toInt(), 32) << windows.toStdString();
    recs = home.WaitRecords(2);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].args,
              QStringList{QFileInfo(home.Data() + "/zembrel/drive_c").canonicalFilePath() + "/Notes.TXT"});

    const QString entry = home.Probe({"open", home.Root() + "/launch.desktop"});
    EXPECT_GT(entry.mid(7).toInt(), 32) << entry.toStdString();
    recs = home.WaitRecords(3);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].args, QStringList{"from-entry"});
    EXPECT_EQ(recs[2].cwd, ProbeFolder());
    EXPECT_EQ(recs[2].fds, (QStringList{"0", "1", "2"}));

    EXPECT_EQ(home.Probe({"open", home.Root() + "/blob.zemunknown"}), "result 31");
    EXPECT_EQ(home.Probe({"open", home.Root() + "/nothere.txt"}), "result 2");
    QThread::msleep(200);
    EXPECT_EQ(ReadRecords(home.Log()).size(), 3u);
}

TEST(LauncherX11, AnEntrysPathIsItsFolderAndRelativePathEntriesAreNeverSearched) {
    ProbeHome home;
    // The default application for text names its own working folder.
    const QString own = home.Root() + "/entry folder";
    QDir().mkpath(own);
    home.DefaultApp("text/plain", "zem-pathrec.desktop",
                    Recorder() + " " + home.Log() + " %f\nPath=" + own);
    const QString notes = home.Root() + "/notes.txt";
    WriteText(notes, "hello\n");
    EXPECT_GT(home.Probe({"open", notes}).mid(7).toInt(), 32);
    auto recs = home.WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].cwd, QFileInfo(own).canonicalFilePath());
    EXPECT_EQ(recs[0].args, QStringList{notes});

    // "zem-rel" lies in the probe's working folder and in its bin/ only.
    const QString work = home.Root() + "/work";
    QDir().mkpath(work + "/bin");
    ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, work + "/zem-rel"));
    ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, work + "/bin/zem-rel"));
    const QString entry = home.Root() + "/rel.desktop";
    WriteText(entry, "[Desktop Entry]\nType=Application\nName=Rel\nExec=zem-rel " +
                         home.Log().toUtf8() + " rel\n");
    const QString system = QString::fromLocal8Bit(qgetenv("PATH"));
    const QString paths[] = {"bin:" + system, ".:" + system, "::" + system, "bin:.:"};
    for (const QString& path : paths) {
        const QString out = home.Probe({"open", entry}, {{"PATH", path}}, work);
        EXPECT_LE(out.mid(7).toInt(), 32) << out.toStdString() << " PATH=" << path.toStdString();
        EXPECT_TRUE(home.Probe({"run", "1", "zem-rel " + home.Log()}, {{"PATH", path}}, work)
                        .startsWith("error"))
            << "PATH=" << path.toStdString();
    }
    QThread::msleep(200);
    EXPECT_EQ(ReadRecords(home.Log()).size(), 1u);
    // The same folder named absolutely is searched.
    EXPECT_GT(home.Probe({"open", entry}, {{"PATH", work + "/bin:" + system}}, work).mid(7).toInt(), 32);
    recs = home.WaitRecords(2);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].args, QStringList{"rel"});
}

TEST(LauncherX11, ProgramsFolderListsTheInstalledApplicationsAndOpensThem) {
    ProbeHome home;
    const QString apps = home.Data() + "/applications";
    WriteText(apps + "/zem-web.desktop",
              "[Desktop Entry]\nType=Application\nName=Zem Web\nCategories=Network;WebBrowser;\nExec=" +
                  Recorder() + " " + home.Log().toUtf8() + " from-menu\n");
    WriteText(apps + "/zem-hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Zem Hidden\nNoDisplay=true\nCategories=Network;\nExec=" +
                  Recorder() + "\n");
    EXPECT_EQ(home.Probe({"open", home.Root() + "/nothere"}), "result 2");
    const QString programs = home.Data() + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Internet/Zem Web.desktop"), apps + "/zem-web.desktop");
    EXPECT_FALSE(QFileInfo::exists(programs + "/Internet/Zem Hidden.desktop"));
    // What the programs submenu does with a click on it.
    const QString opened = home.Probe({"open", "C:\\WINDOWS\\Start Menu\\Programs\\Internet\\Zem Web.desktop"});
    EXPECT_GT(opened.mid(7).toInt(), 32) << opened.toStdString();
    const auto recs = home.WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args, QStringList{"from-menu"});
    // Removed programs vanish at the next start.
    QFile::remove(apps + "/zem-web.desktop");
    home.Probe({"open", home.Root() + "/nothere"});
    EXPECT_FALSE(QFileInfo(programs + "/Internet/Zem Web.desktop").isSymLink());
}

// ------------------------------------------------------------------ processes

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n - 1;  // the listing's own
}

// Children of this process: all of them, or only those that have ended and
// were not reaped.
int Children(bool zombiesOnly) {
    int n = 0;
    const QString me = QString::number(getpid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...
        const QStringList rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1] == me && (!zombiesOnly || rest[0] == "Z")) ++n;
    }
    return n;
}

int Zombies() { return Children(true); }

TEST(LauncherX11, AThousandStartsLeaveNoZombieAndNoDescriptor) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    MemoryRegistry reg;
    reg.Data().Set("HKEY_LOCAL_MACHINE\\" + kAppPathsKey + "\\RUNDLL32.EXE USER.EXE,exitwindows",
                   QString(), REG_SZ, Recorder() + " " + tmp.path().toUtf8() + "/log" + '\0');
    LinuxLauncher::Options o;
    o.driveBase = tmp.path() + "/zembrel";
    o.desktopDir = tmp.path() + "/Desktop";
    o.trashFiles = tmp.path() + "/Trash/files";
    o.path = "/usr/bin:/bin";
    o.powerOff = [] { throw Error(errFileNotFound, "refused in tests"); };
    LinuxLauncher launcher(&reg, o);
    launcher.RunCommandLine("true", 1);  // anything opened once on first use
    const int before = OpenDescriptors();
    for (int i = 0; i < 1000; ++i) ASSERT_GT(launcher.RunCommandLine("true", 1), 0) << i;
    EXPECT_EQ(OpenDescriptors(), before);
    // The programs end at once, and each is reaped: no child is left.
    EXPECT_TRUE(WaitFor([] { return Children(false) == 0; }, 3000)) << Zombies() << " zombies";
    // Desktop entries start through GIO: the same holds there.
    WriteText(tmp.path() + "/true.desktop",
              "[Desktop Entry]\nType=Application\nName=True\nExec=/bin/true\n");
    // GIO keeps what it opens on its first use (its wakeup and monitor
    // descriptors); after that nothing more may stay open.
    ASSERT_GT(launcher.OpenWithAssociation(0, tmp.path() + "/true.desktop"), 32);
    const int withGio = OpenDescriptors();
    EXPECT_LE(withGio - before, 3);
    for (int i = 0; i < 50; ++i)
        ASSERT_GT(launcher.OpenWithAssociation(0, tmp.path() + "/true.desktop"), 32) << i;
    EXPECT_EQ(OpenDescriptors(), withGio);
    EXPECT_TRUE(WaitFor([] { return Children(false) == 0; }, 3000)) << Zombies() << " zombies";
    // Failures leave nothing behind either.
    for (const QString& line : {QString(100 * 1024, 'x'), QString::fromUtf8("\xff\xfe"), QString("/tmp"),
                                QString("/etc/hostname")}) {
        EXPECT_THROW(launcher.RunCommandLine(line, 1), Error);
    }
    EXPECT_EQ(OpenDescriptors(), withGio);
}

// ------------------------------------------------------------------ hint box

// The pixels of the hint box on the bar (client coordinates of the bar).
QByteArray BoxPixels(Xcb& x, xcb_window_t bar) {
    // FileName: left 4080, width 6300 twips; cut at the bar's 23-pixel height.
    auto* img = xcb_get_image_reply(
        x.Conn(), xcb_get_image(x.Conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, bar, 272, 0, 420, 23, ~0u),
        nullptr);
    if (!img) return {};
    QByteArray out(reinterpret_cast<const char*>(xcb_get_image_data(img)), xcb_get_image_data_length(img));
    free(img);
    return out;
}

TEST(LauncherX11, HintBoxRunsWhatIsTypedOnTheRealBar) {
    Shell shell;
    const QString bin = shell.Home() + "/bin";
    const QString log = shell.Home() + "/typed.log";
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, bin + "/echo"));
    // The plain-text counterpart of NOTEPAD.EXE: a recorder as the default.
    WriteText(shell.DataHome() + "/applications/zem-notepad.desktop",
              "[Desktop Entry]\nType=Application\nName=Pad\nExec=" + Recorder() +
                  " notepad-marker %F\nMimeType=text/plain;\n");
    WriteText(shell.ConfigHome() + "/mimeapps.list",
              "[Default Applications]\ntext/plain=zem-notepad.desktop\n");
    shell.WriteHive(HiveText(shell.Home() + "/exit.log"));
    // The user's own Qt setting; the shell sets another one for itself.
    ASSERT_TRUE(shell.Start({{"PATH", bin + ":" + QString::fromLocal8Bit(qgetenv("PATH"))},
                             {"ZEM_RECORD_LOG", log},
                             {"QT_NO_GLIB", "user"}}));
    // The first start made the drive map and drive C.
    const QString zem = shell.DataHome() + "/zembrel";
    EXPECT_EQ(QFileInfo(zem + "/dosdevices/c:").symLinkTarget(), QFileInfo(zem + "/drive_c").absoluteFilePath());
    EXPECT_EQ(QFileInfo(zem + "/dosdevices/z:").symLinkTarget(), "/");
    EXPECT_TRUE(QFileInfo(zem + "/drive_c/WINDOWS/Start Menu/Programs").isDir());
    EXPECT_EQ(QFileInfo(zem + "/drive_c/RECYCLED").canonicalFilePath(),
              QFileInfo(shell.DataHome() + "/Trash/files").canonicalFilePath());
    Xcb x;
    const xcb_window_t bar = x.FormWindow(shell.Pid(), "MainForm");
    ASSERT_NE(bar, 0u);
    const QRect g = x.RootGeometry(bar);
    const QString bx = QString::number(g.x() + 272 + 210), by = QString::number(g.y() + 11);
    auto xdo = [](const QStringList& args) { EXPECT_EQ(x11::Run("xdotool", args), 0) << args.join(' ').toStdString(); };
    auto clickBox = [&] {
        xdo({"mousemove", bx, by});
        QThread::msleep(150);
        xdo({"click", "1"});
        QThread::msleep(250);
    };
    auto type = [&](const QString& text) {
        xdo({"type", "--delay", "15", text});
        QThread::msleep(150);
    };
    auto waitArgs = [&](const QStringList& args) {
        return WaitFor([&] {
            for (const Record& r : ReadRecords(log))
                if (r.args == args) return true;
            return false;
        });
    };

    // The empty box under the pointer, once what it shows has come to rest.
    xdo({"mousemove", bx, by});
    QByteArray empty;
    ASSERT_TRUE(WaitFor([&] {
        empty = BoxPixels(x, bar);
        QThread::msleep(50);
        return !empty.isEmpty() && BoxPixels(x, bar) == empty;
    }));

    clickBox();
    type("NOTEPAD.EXE");
    EXPECT_TRUE(WaitFor([&] { return BoxPixels(x, bar) != empty; }, 3000)) << "nothing was typed";
    xdo({"key", "Return"});
    EXPECT_TRUE(waitArgs({"notepad-marker"})) << "the plain-text counterpart did not start";
    // What the shell set for its own Qt stays its own; the user's setting goes on.
    for (const Record& r : ReadRecords(log))
        if (r.args == QStringList{"notepad-marker"}) {
            EXPECT_TRUE(r.env.contains("QT_NO_GLIB=user")) << r.env.join(' ').toStdString();
            EXPECT_TRUE(r.env.filter(QRegularExpression("^QT_XCB_NO_MITSHM=")).isEmpty())
                << r.env.join(' ').toStdString();
        }
    EXPECT_TRUE(WaitFor([&] { return BoxPixels(x, bar) == empty; }, 3000)) << "the box was not emptied";

    const QString cwd = QDir::currentPath();
    const bool xBefore = QFile::exists(cwd + "/x");
    clickBox();
    type("echo $HOME; touch x");
    xdo({"key", "Return"});
    EXPECT_TRUE(waitArgs({"$HOME;", "touch", "x"}));
    EXPECT_EQ(QFile::exists(cwd + "/x"), xBefore);
    EXPECT_FALSE(QFile::exists(shell.Home() + "/x"));

    // A command that cannot start stays in the box: typing goes on after it.
    clickBox();
    type("echo \"one");
    xdo({"key", "Return"});
    type("two\"");
    xdo({"key", "Return"});
    EXPECT_TRUE(waitArgs({"onetwo"}));
    EXPECT_TRUE(shell.Running());
    EXPECT_FALSE(QFile::exists(shell.Home() + "/exit.log"));
}

}  // namespace
}  // namespace zem::x11
