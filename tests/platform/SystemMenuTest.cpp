// The Programs folder's refresh helper (this program run with
// --refresh-programs, in an XDG home of the test's own): laid out by the
// system's freedesktop menu where there is one, its folders named in the
// user's language; by the category table where there is none.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QFile makes no folders when it opens a file, so the parent path is made first. A failed
// ASSERT_TRUE returns only from this helper: the failure is recorded, and the calling test goes
// on.
void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// Deeper sits inside Net and has no directory file of its own. The cases expect its programs
// straight in Net's folder, so the nested menu must add no folder of its own.
const QByteArray kMenu =
    "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
    "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>\n"
    "  <Menu><Name>Tools</Name><Directory>zem-tools.directory</Directory>\n"
    "    <Include><Category>Utility</Category></Include></Menu>\n"
    "  <Menu><Name>Net</Name><Directory>zem-net.directory</Directory>\n"
    "    <Include><Category>Network</Category></Include>\n"
    "    <Menu><Name>Deeper</Name><Include><Category>Chat</Category></Include></Menu></Menu>\n"
    "</Menu>\n";

TEST(SystemMenu, TheRefreshLaysOutProgramsByTheSystemsMenuInTheUsersLanguage) {
    struct Case {
        const char* what;
        bool menu;
        const char* language;
        QStringList links;  // relative to Programs
    } cases[] = {
        {"the menu, in German", true, "de",
         {"Werkzeuge/Tool Probe.desktop", "Netz/Web Probe.desktop", "Netz/Chat Probe.desktop"}},
        {"the menu, untranslated", true, "",
         {"Tools/Tool Probe.desktop", "Network/Web Probe.desktop", "Network/Chat Probe.desktop"}},
        {"no menu: the category table", false, "de",
         {"Accessories/Tool Probe.desktop", "Internet/Web Probe.desktop",
          "Internet/Chat Probe.desktop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString data = tmp.path() + "/data", sys = tmp.path() + "/sysconfig";
        // The link is expected under the Name value, not the file's id: zem-tool.desktop must
        // appear as "Tool Probe.desktop".
        auto app = [&](const char* id, const char* name, const char* categories) {
            Write(data + "/applications/" + id,
                  QByteArray("[Desktop Entry]\nType=Application\nExec=/bin/true\nName=") + name +
                      "\nCategories=" + categories + "\n");
        };
        app("zem-tool.desktop", "Tool Probe", "Utility;");
        app("zem-web.desktop", "Web Probe", "Network;");
        // The two categories match both Net and the nested Deeper, which makes this the entry that
        // could be linked twice.
        app("zem-chat.desktop", "Chat Probe", "Network;Chat;");
        Write(data + "/desktop-directories/zem-tools.directory",
              "[Desktop Entry]\nType=Directory\nName=Tools\nName[de]=Werkzeuge\n");
        Write(data + "/desktop-directories/zem-net.directory",
              "[Desktop Entry]\nType=Directory\nName=Network\nName[de]=Netz\n");
        // The case differs only in this file. Without it the folder given as XDG_CONFIG_DIRS is
        // not even created, so the helper finds no menu there.
        if (c.menu) Write(sys + "/menus/applications.menu", kMenu);
        const QString programs = data + "/zembrel/drive_c/WINDOWS/Start Menu/Programs";
        ASSERT_TRUE(QDir().mkpath(programs));

        QProcess p;
        // The child keeps the rest of the caller's environment; the variables that lead to menus,
        // programs and languages are replaced below.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", tmp.path());
        env.insert("XDG_DATA_HOME", data);
        // This folder is not created, so the machine's own programs cannot add folders or links
        // and upset the counts at the end.
        env.insert("XDG_DATA_DIRS", tmp.path() + "/nosys");
        env.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
        env.insert("XDG_CONFIG_DIRS", sys);
        // A prefix set by the desktop session would change the name of the menu file looked for,
        // and applications.menu would be missed.
        env.remove("XDG_MENU_PREFIX");
        // LC_ALL and LC_MESSAGES outrank LANG, so a value left from the caller could override the
        // language of the case.
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", "C.UTF-8");
        env.insert("LANGUAGE", c.language);
        p.setProcessEnvironment(env);
        p.start(ZEMBREL_BINARY, {"--refresh-programs"});
        // False when the program did not start or is not done within 30 seconds; the exit code
        // means something only after this has passed.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        for (const QString& link : c.links)
            EXPECT_TRUE(QFileInfo(programs + "/" + link).isSymLink()) << link.toStdString();
        // Two folders, each link once (the chat program is in two menus of one folder).
        const QStringList folders = QDir(programs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 2) << folders.join(", ").toStdString();
        int links = 0;
        // QDir::System also lists links whose target is missing, so a dangling link would be
        // counted as well.
        for (const QString& f : folders)
            links += QDir(programs + "/" + f).entryList(QDir::System | QDir::Files).size();
        EXPECT_EQ(links, 3);
    }
}

}  // namespace
