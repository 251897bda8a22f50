// The Linux launcher without a display: command-line splitting, Windows path
// translation and the drive map, what a command line resolves to (fake PATH,
// App Paths overrides, fake default applications), and real starts of a
// recorder (literal arguments, no inherited descriptors, exec failures).
#include "helpers/CapturedStderr.h"
#include "helpers/RecordLog.h"
#include "platform/Errors.h"
#include "platform/Hive.h"
#include "platform/linux/Drives.h"
#include "platform/linux/LaunchResolver.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxIcons.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/NativeName.h"
#include "platform/linux/Spawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace zem {
namespace {

using ::testing::Property;
using ::testing::Throws;

using test::ReadRecords;

// Serves both as a command line to run and, through PutAppPath, as the name of an App Paths
// subkey. The fixtures register the whole line as a key, so resolving it must give the recorder.
const QString kExitLine = "RUNDLL32.EXE USER.EXE,exitwindows";

// Writes the subkey's unnamed default value. The stored bytes are the UTF-8 text plus one
// terminating NUL, so an empty override is a single NUL byte rather than a value without data.
void PutAppPath(MemoryRegistry& reg, const QString& name, const QString& value) {
    reg.Data().Set("HKEY_LOCAL_MACHINE\\" + kAppPathsKey + "\\" + name, QString(), REG_SZ,
                   value.toUtf8() + QByteArray(1, '\0'));
}

// Parent folders are created as needed. ASSERT_TRUE in a void helper leaves only the helper, so a
// failed open marks the test as failed but the caller carries on. The owner's execute bit is what
// separates this from MakeFile.
void MakeExecutable(const QString& path, const QByteArray& content = "#!/bin/true\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Sets no execute bit, which is what makes a file made here "not executable" to the resolver. An
// existing file of the same name is truncated, and the QFile destructor flushes and closes it.
void MakeFile(const QString& path, const QByteArray& content = "text\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// ------------------------------------------------------------------ splitting

TEST(CommandLineSplit, Table) {
    // A missing list means the line is refused, while an empty list means a valid line without
    // words. Backslashes count only in a run directly before a quote: two of them and a quote give
    // one backslash and open a quoted part, three give a backslash and a literal quote. So b\c
    // keeps its backslash, and a word of two backslashes and a quote fails, because the quote it
    // opened is never closed.
    struct Case {
        const char* line;
        std::optional<QStringList> words;
    } cases[] = {
        {"a b  c", QStringList{"a", "b", "c"}},
        {"  \tNOTEPAD.EXE\t x.txt ", QStringList{"NOTEPAD.EXE", "x.txt"}},
        {"\"C:\\Program Files\\x.exe\" arg", QStringList{"C:\\Program Files\\x.exe", "arg"}},
        {"echo $HOME; touch x", QStringList{"echo", "$HOME;", "touch", "x"}},
        {"a|b&c>d<e*f `g` 'h i'", QStringList{"a|b&c>d<e*f", "`g`", "'h", "i'"}},
        {"a \"b c\"d", QStringList{"a", "b cd"}},
        {"a \"\"", QStringList{"a", ""}},
        {"a \\\"b\\\"", QStringList{"a", "\"b\""}},
        {"a \\\\\"b c\"", QStringList{"a", "\\b c"}},
        {"a b\\c\\\\d", QStringList{"a", "b\\c\\\\d"}},
        // The program word has no escapes: a folder may end in a backslash.
        {"\"C:\\dir\\\" x", QStringList{"C:\\dir\\", "x"}},
        {"", QStringList{}},
        {"a \"b", std::nullopt},
        {"\"a", std::nullopt},
        {"a \\\\\\\"", QStringList{"a", "\\\""}},
        {"a \\\\\"", std::nullopt},
    };
    // The presence check is an ASSERT because the comparison below dereferences both sides. After
    // it, a result that is present guarantees an expected list that is present too.
    for (const Case& c : cases) {
        const auto got = SplitCommandLine(QString::fromUtf8(c.line));
        ASSERT_EQ(got.has_value(), c.words.has_value()) << c.line;
        if (got) {
            EXPECT_EQ(*got, *c.words) << c.line << " -> " << got->join('|').toStdString();
        }
    }
    // A NUL cannot stand in the table, since a const char* row would end at it. The line is
    // therefore put together from a QChar.
    EXPECT_FALSE(SplitCommandLine(QString("a") + QChar(0) + "b").has_value());
}

// While it is typed, a quote left open ends its word at the end of the text.
TEST(CommandLineSplit, TypedTextEndsAnOpenQuote) {
    // The words need no optional here: every row is accepted, including those that
    // SplitCommandLine refuses for an open quote. An escaped quote still stays literal and opens
    // nothing.
    struct Case {
        const char* line;
        std::vector<const char*> words;
    } cases[] = {
        {"\"C:\\PROGRAM FILES", {"C:\\PROGRAM FILES"}},
        {"a \"b c", {"a", "b c"}},
        {"a \\\"b", {"a", "\"b"}},
        {"\"a\" b", {"a", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto got = SplitTypedCommandWords(QString::fromUtf8(c.line));
        ASSERT_TRUE(got.has_value()) << c.line;
        QStringList texts, want;
        for (const CommandWord& w : *got) texts << w.text;
        for (const char* w : c.words) want << w;
        EXPECT_EQ(texts, want) << c.line;
    }
    // The open quote is not the reason for this refusal, as the table accepts one. The NUL alone
    // makes even the tolerant splitter give up.
    EXPECT_FALSE(SplitTypedCommandWords(QString("\"a") + QChar(0)).has_value());
}

// ------------------------------------------------------------------ paths

TEST(FromCurrentFolder, EitherSlashCleaned) {
    // The expected paths are built on the folder the test happens to run in, because
    // FromCurrentFolder depends on the process's current folder.
    const QString here = QDir::currentPath();
    const struct {
        const char* relative;
        QString native;
    } cases[] = {{"a\\b", here + "/a/b"},
                 {"a/b\\c.exe", here + "/a/b/c.exe"},
                 {".\\x\\..\\y", here + "/y"},
                 {"sub\\", here + "/sub"},
                 // A leading ":" is a folder's name, not one of Qt's resources.
                 {":\\..\\a", here + "/a"},
                 {":/x", here + "/:/x"}};
    // Cleaning works on the text alone, without any of these folders existing: in ":\..\a" the
    // ".." cancels the folder named ":", which leaves "a" below the current folder.
    for (const auto& c : cases) EXPECT_EQ(FromCurrentFolder(c.relative), c.native) << c.relative;
}

// Parsing looks only at the text, never at the disk. The drive letter becomes upper case, doubled
// or trailing separators vanish, and ".." takes away the component before it. With nothing left to
// take away the path is refused instead of stopping at the root: in C:\a\..\..\b the first ".."
// removes "a" and the second fails. "C:" counts as the root, but "C:foo" is no absolute path and
// gives nothing.
TEST(WindowsPathParse, Table) {
    struct Case {
        const char* text;
        std::optional<WindowsPath> path;
    } cases[] = {
        {"C:\\WINDOWS\\Desktop", WindowsPath{'C', {"WINDOWS", "Desktop"}}},
        {"c:\\\\notes.txt", WindowsPath{'C', {"notes.txt"}}},
        {"z:/usr//bin/", WindowsPath{'Z', {"usr", "bin"}}},
        {"C:", WindowsPath{'C', {}}},
        {"C:\\", WindowsPath{'C', {}}},
        {"C:\\a\\.\\b\\..\\c", WindowsPath{'C', {"a", "c"}}},
        {"C:\\a\\..", WindowsPath{'C', {}}},
        {"C:\\..", std::nullopt},
        {"C:\\a\\..\\..\\b", std::nullopt},
        {"C:foo", std::nullopt},
        {"notes.txt", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"/usr/bin", std::nullopt},
        {"1:\\x", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = ParseWindowsPath(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.path.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(*got, *c.path) << c.text << " -> " << got->components.join('|').toStdString();
        }
    }
}

// Every path lies below a temporary folder that is new for each test. SetUp only names the folders
// and creates none of them, so what a test finds there was made by EnsureDefaults or by the test
// itself.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a valid temporary folder its path would be empty and the names below would start
        // at the file system's root. A fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path() + "/zembrel";
        desktop = tmp.path() + "/home/Desktop";
        trash = tmp.path() + "/share/Trash/files";
    }
    // May be called repeatedly on the same folders, which is how the tests imitate a second start.
    DriveMap Ensure() { return DriveMap::EnsureDefaults(base, desktop, trash); }
    QTemporaryDir tmp;
    QString base, desktop, trash;
};

// Starts from nothing, so each folder and link checked here must come from the one Ensure call.
// Root takes the drive letter in either case and gives the canonical path, while an unmapped
// letter gives an empty string.
TEST_F(DrivesTest, FirstStartCreatesTheMapAndTheSkeleton) {
    const DriveMap map = Ensure();
    EXPECT_EQ(QFile::symLinkTarget(base + "/dosdevices/c:"), QFileInfo(base + "/drive_c").absoluteFilePath());
    EXPECT_EQ(QFileInfo(base + "/dosdevices/z:").symLinkTarget(), "/");
    EXPECT_EQ(map.Drives(), (QList<QChar>{'C', 'Z'}));
    EXPECT_EQ(map.Root('c'), QFileInfo(base + "/drive_c").canonicalFilePath());
    EXPECT_EQ(map.Root('Z'), "/");
    EXPECT_TRUE(map.Root('Q').isEmpty());
    EXPECT_TRUE(QFileInfo(base + "/drive_c/WINDOWS/Start Menu/Programs").isDir());
    EXPECT_TRUE(QFileInfo(base + "/drive_c/PROGRAM FILES").isDir());
    EXPECT_EQ(QFileInfo(base + "/drive_c/WINDOWS/Desktop").canonicalFilePath(),
              QFileInfo(desktop).canonicalFilePath());
    EXPECT_EQ(QFileInfo(base + "/drive_c/RECYCLED").canonicalFilePath(),
              QFileInfo(trash).canonicalFilePath());
    // Only the "files" folder was passed in. Its sibling "info" is expected as well, because the
    // freedesktop trash keeps the two side by side.
    EXPECT_TRUE(QFileInfo(tmp.path() + "/share/Trash/info").isDir());
}

TEST_F(DrivesTest, NothingPresentIsOverwritten) {
    // The user's own choices: c: elsewhere, a real Desktop folder with a file.
    const QString mine = tmp.path() + "/mine";
    QDir().mkpath(mine);
    QDir().mkpath(base + "/dosdevices");
    // The link is made before the first Ensure, so the default for c: meets a name already taken.
    // The drive_c folder is still filled below, although c: does not lead to it.
    ASSERT_TRUE(QFile::link(mine, base + "/dosdevices/c:"));
    MakeFile(base + "/drive_c/WINDOWS/Desktop/keep.txt", "mine");
    Ensure();
    // The second call runs over what the first one made and must leave the user's link and folder
    // alone just the same.
    Ensure();
    EXPECT_EQ(QFile::symLinkTarget(base + "/dosdevices/c:"), mine);
    // EnsureDefaults would normally put a link to the desktop folder here. A real folder already
    // in that place has to stay a folder, or keep.txt would be lost.
    EXPECT_FALSE(QFileInfo(base + "/drive_c/WINDOWS/Desktop").isSymLink());
    QFile keep(base + "/drive_c/WINDOWS/Desktop/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "mine");
    // A dangling drive link maps nothing.
    ASSERT_TRUE(QFile::link(tmp.path() + "/gone", base + "/dosdevices/d:"));
    // A new map is built straight from the link folder, without EnsureDefaults. The broken d: link
    // is left out, while c: and z: still count.
    EXPECT_EQ(DriveMap(base + "/dosdevices").Drives(), (QList<QChar>{'C', 'Z'}));
}

TEST_F(DrivesTest, WindowsToNative) {
    const DriveMap map = Ensure();
    const QString c = map.Root('C');
    // Two folders that differ only in case show the order of matching: an exact spelling wins, and
    // only without one does the lookup ignore case. Thus C:\mixed and C:\Mixed reach different
    // folders, while C:\windows finds WINDOWS.
    QDir().mkpath(c + "/Mixed");
    QDir().mkpath(c + "/mixed");
    // Components that exist take their spelling from the disk, and those that do not keep the
    // typed one, as in "New Folder/x.txt". The result names a link itself and not its target, so
    // RECYCLED stays below C:. A path that starts with a slash is already native and is only
    // cleaned.
    struct Case {
        const char* windows;
        std::optional<QString> native;
    } cases[] = {
        {"C:\\windows\\start menu\\PROGRAMS", c + "/WINDOWS/Start Menu/Programs"},
        {"c:\\\\windows\\\\desktop", c + "/WINDOWS/Desktop"},
        {"C:/Program Files/", c + "/PROGRAM FILES"},
        {"C:\\New Folder\\x.txt", c + "/New Folder/x.txt"},
        {"C:\\", c},
        {"C:\\WINDOWS\\..\\recycled", c + "/RECYCLED"},
        {"C:\\mixed", c + "/mixed"},
        {"C:\\Mixed", c + "/Mixed"},
        {"Z:\\USR\\Bin", QString("/usr/bin")},
        {"z:\\", QString("/")},
        {"/usr//bin/../lib", QString("/usr/lib")},
        {"C:\\..\\etc", std::nullopt},
        {"Z:\\..", std::nullopt},
        {"Q:\\x", std::nullopt},
        {"notes.txt", std::nullopt},
    };
    for (const Case& k : cases) {
        const auto got = map.ToNative(QString::fromUtf8(k.windows));
        ASSERT_EQ(got.has_value(), k.native.has_value()) << k.windows;
        if (got) {
            EXPECT_EQ(*got, *k.native) << k.windows;
        }
    }
}

TEST_F(DrivesTest, NativeToWindows) {
    const DriveMap map = Ensure();
    const QString c = map.Root('C');
    // A folder on C: also lies below "/", the root of Z:, yet it must get its C: name: the closer
    // drive wins. The file new.txt does not exist, so a name can be given to a path that is still
    // to be created.
    struct Case {
        QString native;
        std::optional<QString> windows;
    } cases[] = {
        {c + "/PROGRAM FILES", QString("C:\\PROGRAM FILES")},
        {c, QString("C:\\")},
        {c + "/WINDOWS/Start Menu/Programs/new.txt", QString("C:\\WINDOWS\\Start Menu\\Programs\\new.txt")},
        {"/usr/bin", QString("Z:\\usr\\bin")},
        {"/", QString("Z:\\")},
        {"relative/path", std::nullopt},
    };
    for (const Case& k : cases) {
        const auto got = map.ToWindows(k.native);
        ASSERT_EQ(got.has_value(), k.windows.has_value()) << k.native.toStdString();
        if (got) {
            EXPECT_EQ(*got, *k.windows) << k.native.toStdString();
        }
    }
    // Round trip of a Windows path whose folders exist.
    EXPECT_EQ(map.ToNative(*map.ToWindows(c + "/WINDOWS/Start Menu")), c + "/WINDOWS/Start Menu");
    // Without z: a folder outside every drive has no Windows name.
    QFile::remove(base + "/dosdevices/z:");
    // Removing z: deletes just the link, not what it points to. The map was built before that, so
    // ToWindows has to look at the links when it is called and not at a list remembered from the
    // start.
    EXPECT_FALSE(map.ToWindows("/usr/bin").has_value());
}

// The main categories decide the folder, wherever they stand in the list: GTK is passed over and
// Utility gives Accessories. WebBrowser alone is no main category and lands in Other, while
// Network beside it gives Internet.
TEST(ProgramsFolder, CategoryTable) {
    const struct {
        QStringList categories;
        const char* folder;
    } cases[] = {
        {{"Network", "WebBrowser"}, "Internet"},
        {{"GTK", "Utility", "TextEditor"}, "Accessories"},
        {{"Audio", "Player"}, "Multimedia"},
        {{"Game", "Development"}, "Games"},
        {{"Settings", "System"}, "Settings"},
        {{"WebBrowser"}, "Other"},
        {{}, "Other"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramsFolderFor(c.categories), c.folder) << c.folder;
}

TEST_F(DrivesTest, ProgramsFolderFollowsTheInstalledApplications) {
    Ensure();
    const QString programs = base + "/drive_c/WINDOWS/Start Menu/Programs";
    const QString apps = tmp.path() + "/applications";
    // The link targets have to exist, because QFileInfo::exists follows links. game.desktop is
    // already there during the first refresh but is not passed to it, so a link for it may appear
    // only after the second.
    for (const char* f : {"web.desktop", "web2.desktop", "pad.desktop", "misc.desktop", "game.desktop"})
        MakeFile(apps + "/" + f, "[Desktop Entry]\n");
    // The user's own things in the folder.
    MakeFile(programs + "/Internet/mine.txt", "mine");
    MakeFile(programs + "/Accessories/Pad.desktop", "mine too");
    ASSERT_TRUE(QFile::link(apps + "/web.desktop", programs + "/my link.desktop"));

    // This first call covers the naming rules. The second "Web" in one folder becomes "Web (2)";
    // "Pad" also becomes "Pad (2)", since a file of the user's holds the plain name; and the slash
    // in "A/B" turns into a dash, because a file name cannot contain one.
    RefreshProgramsFolder(programs, {{"Web", apps + "/web.desktop", {"Network"}},
                                     {"Web", apps + "/web2.desktop", {"Network", "WebBrowser"}},
                                     {"Pad", apps + "/pad.desktop", {"Utility"}},
                                     {"A/B", apps + "/misc.desktop", {}}});
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Internet/Web.desktop"), apps + "/web.desktop");
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Internet/Web (2).desktop"), apps + "/web2.desktop");
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Accessories/Pad (2).desktop"), apps + "/pad.desktop");
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Other/A-B.desktop"), apps + "/misc.desktop");
    EXPECT_FALSE(QFileInfo(programs + "/Accessories/Pad.desktop").isSymLink());

    // Web and the nameless entry are removed, a game is installed.
    RefreshProgramsFolder(programs, {{"Web", apps + "/web2.desktop", {"Network"}},
                                     {"Pad", apps + "/pad.desktop", {"Utility"}},
                                     {"Game", apps + "/game.desktop", {"Game"}}});
    // With the first Web gone from the list, the plain name is free and the remaining entry moves
    // onto it. The link is thus retargeted from web.desktop to web2.desktop and the numbered one
    // disappears.
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Internet/Web.desktop"), apps + "/web2.desktop");
    EXPECT_FALSE(QFileInfo::exists(programs + "/Internet/Web (2).desktop"));
    // The check above is also false for a link whose target is missing. This one proves that the
    // link itself is gone.
    EXPECT_FALSE(QFileInfo(programs + "/Internet/Web (2).desktop").isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(programs + "/Games/Game.desktop"), apps + "/game.desktop");
    EXPECT_FALSE(QFileInfo::exists(programs + "/Other"));  // made by the refresh, now empty
    // Untouched: the user's files, link and folders.
    EXPECT_TRUE(QFileInfo::exists(programs + "/Internet/mine.txt"));
    EXPECT_TRUE(QFileInfo::exists(programs + "/Accessories/Pad.desktop"));
    EXPECT_EQ(QFile::symLinkTarget(programs + "/my link.desktop"), apps + "/web.desktop");
    // Nothing of the refresh is listed but its links and folders (the manifest is hidden).
    const QStringList top = QDir(programs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(top, (QStringList{"Accessories", "Games", "Internet", "my link.desktop"}));
}

// ------------------------------------------------------------------ resolution

class ResolveTest : public ::testing::Test {
protected:
    // Builds the world a resolver sees: a folder of fake programs, a drive map and a registry.
    // Plans are only resolved in this fixture and not started, so a one-line script is enough for
    // each program.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        bin = tmp.path() + "/bin";
        for (const char* p : {"echo", "x-terminal-emulator", "pavucontrol", "x-www-browser",
                              "kcmshell5", "mypad", "my tool", "recorder"})
            MakeExecutable(bin + "/" + p);
        // A file without the execute bit and a folder lie on PATH beside the programs, so that the
        // tests can demand that neither is taken for one.
        MakeFile(bin + "/doc");
        QDir().mkpath(bin + "/dir");
        // The map must exist before the lines below put files on C:, because EnsureDefaults
        // creates drive_c and the canonical root is read from it.
        drives.emplace(DriveMap::EnsureDefaults(tmp.path() + "/zembrel", tmp.path() + "/Desktop",
                                                tmp.path() + "/Trash/files"));
        c = drives->Root('C');
        MakeExecutable(c + "/WINDOWS/SCANDSKW.EXE");
        MakeExecutable(c + "/PROGRAM FILES/WINAMP/WINAMP.EXE");
        MakeFile(c + "/notes.txt");
        // Every fixture points the exit command at a recorder.
        PutAppPath(reg, kExitLine, bin + "/recorder");
    }
    // A null path stands for the default search path, which begins with a folder that does not
    // exist. An empty but non-null string is passed on as an empty PATH. The environment holds
    // pointers to the fixture's registry and drive map, so a resolver must not outlive the test.
    LaunchResolver Resolver(QString path = QString(), bool defaults = true) {
        LaunchEnvironment env;
        env.registry = &reg;
        env.drives = &*drives;
        env.path = path.isNull() ? "/nonexistent:" + bin : path;
        env.hivePath = tmp.path() + "/registry.reg";
        if (defaults)
            env.defaultApp = [](const QString& type) {
                // An empty id means that the type has no default application. No web type is
                // listed, which sends the browser lines on to x-www-browser.
                const std::map<QString, QString> apps{{"text/plain", "editor.desktop"},
                                                      {"inode/directory", "files.desktop"},
                                                      {"audio/mpeg", "player.desktop"}};
                const auto it = apps.find(type);
                return it == apps.end() ? QString() : it->second;
            };
        return LaunchResolver(env);
    }
    QTemporaryDir tmp;
    QString bin, c;
    // Optional because the map can be made only in SetUp, once the temporary folder is known to be
    // valid.
    std::optional<DriveMap> drives;
    MemoryRegistry reg;
};

// What a plan should be. The kind chooses which field of the plan the target is compared with, an
// application id or a program path.
struct Expect {
    LaunchPlan::Kind kind;
    QString target;  // program path or desktop entry id
    QStringList args;
};

// Resolves one line and compares the plan. A thrown Error is turned into a non-fatal failure that
// names the line, so a loop over a table still reaches its remaining rows.
void ExpectPlan(const LaunchResolver& r, const QString& line, const Expect& e) {
    LaunchPlan plan;
    try {
        plan = r.Resolve(line);
    } catch (const Error& err) {
        ADD_FAILURE() << line.toStdString() << " failed: " << err.what();
        return;
    }
    EXPECT_EQ(int(plan.kind), int(e.kind)) << line.toStdString();
    // Only the field that matters for the expected kind is compared; the other is not looked at.
    EXPECT_EQ(e.kind == LaunchPlan::Kind::DefaultApp ? plan.appId : plan.program, e.target)
        << line.toStdString();
    EXPECT_EQ(plan.args, e.args) << line.toStdString() << " -> " << plan.args.join('|').toStdString();
}

TEST_F(ResolveTest, WindowsToolsAndPrograms) {
    using K = LaunchPlan::Kind;
    const LaunchResolver r = Resolver();
    // RECYCLED is a link to the trash, and the file manager is expected to be given the folder
    // behind it, hence the canonical path. ToNative alone would give the link's own name.
    const QString trashFiles = QFileInfo(tmp.path() + "/Trash/files").canonicalFilePath();
    const QString notes = c + "/notes.txt";
    // The unquoted WINAMP path has a blank inside and still resolves as one program, so a blank
    // does not always end the program's name. Arguments that are Windows paths become native ones
    // for the Windows tools and for programs on the C: drive, while echo gets C:\notes.txt exactly
    // as typed.
    const struct {
        QString line;
        Expect e;
    } cases[] = {
        {"NOTEPAD.EXE", {K::DefaultApp, "editor.desktop", {}}},
        {"notepad.exe C:\\\\notes.txt", {K::DefaultApp, "editor.desktop", {notes}}},
        {"EXPLORER.EXE C:\\RECYCLED", {K::DefaultApp, "files.desktop", {trashFiles}}},
        {"explorer.exe", {K::DefaultApp, "files.desktop", {}}},
        {"WINFILE.EXE", {K::DefaultApp, "files.desktop", {}}},
        {"REGEDIT.EXE", {K::DefaultApp, "editor.desktop", {tmp.path() + "/registry.reg"}}},
        {"DOSPRMPT.PIF", {K::Program, bin + "/x-terminal-emulator", {}}},
        {"SNDVOL32.EXE", {K::Program, bin + "/pavucontrol", {}}},
        {"rundll32.exe shell32.dll,Control_RunDLL timedate.cpl", {K::Program, bin + "/kcmshell5", {"clock"}}},
        {"RUNDLL32.EXE   shell32.dll,Control_RunDLL TIMEDATE.CPL", {K::Program, bin + "/kcmshell5", {"clock"}}},
        // No default browser here: the Debian alternative.
        {"C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE", {K::Program, bin + "/x-www-browser", {}}},
        {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" http://x.org", {K::Program, bin + "/x-www-browser", {"http://x.org"}}},
        // Only what is really there, through the drive map.
        {"SCANDSKW.EXE /ALL", {K::Program, c + "/WINDOWS/SCANDSKW.EXE", {"/ALL"}}},
        {"C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", {K::Program, c + "/PROGRAM FILES/WINAMP/WINAMP.EXE", {}}},
        {"c:\\program files\\winamp\\winamp.exe C:\\notes.txt", {K::Program, c + "/PROGRAM FILES/WINAMP/WINAMP.EXE", {notes}}},
        // A Linux program gets its arguments as typed; no shell.
        {"echo $HOME; touch x", {K::Program, bin + "/echo", {"$HOME;", "touch", "x"}}},
        {"echo C:\\notes.txt `id` | wc", {K::Program, bin + "/echo", {"C:\\notes.txt", "`id`", "|", "wc"}}},
        {bin + "/echo  \"a b\"", {K::Program, bin + "/echo", {"a b"}}},
        {"\"" + bin + "/my tool\" x", {K::Program, bin + "/my tool", {"x"}}},
        // The exit command is the recorder in every test.
        {kExitLine, {K::Program, bin + "/recorder", {}}},
        {"rundll32.exe  user.exe,EXITWINDOWS", {K::Program, bin + "/recorder", {}}},
    };
    for (const auto& k : cases) ExpectPlan(r, k.line, k.e);
}

// Disk checking: a real SCANDSKW.EXE first, else a disk utility without the
// Windows switches, else the tool's own failure.
TEST_F(ResolveTest, DiskCheckingFindsADiskUtility) {
    // The fixture's own SCANDSKW.EXE would be found first and hide the search for a substitute.
    ASSERT_TRUE(QFile::remove(c + "/WINDOWS/SCANDSKW.EXE"));
    // Gives the error's description, or "started" when the line resolves, so that one comparison
    // shows either outcome. Nothing is run here.
    auto failure = [](const LaunchResolver& r, const QString& line) {
        try {
            r.Resolve(line);
        } catch (const Error& e) {
            return e.Description();
        }
        return QString("started");
    };
    EXPECT_EQ(failure(Resolver(), "SCANDSKW.EXE /ALL"), "File not found: SCANDSKW.EXE");
    EXPECT_EQ(failure(Resolver(), "DEFRAG.EXE /ALL/NOPROMPT"), "File not found: DEFRAG.EXE");
    MakeExecutable(bin + "/gparted");
    ExpectPlan(Resolver(), "SCANDSKW.EXE /ALL", {LaunchPlan::Kind::Program, bin + "/gparted", {}});
    MakeExecutable(bin + "/gnome-disks");
    // Both utilities are installed by now, and gnome-disks is preferred over gparted. Before it
    // was added, the same line gave gparted. The expected argument list is empty both times, since
    // /ALL means nothing to either of them.
    ExpectPlan(Resolver(), "scandskw.exe /ALL", {LaunchPlan::Kind::Program, bin + "/gnome-disks", {}});
}

// The quick launch's music player: the program really there, else the
// default application for audio files, else a failure that says so.
TEST_F(ResolveTest, TheMusicPlayerIsWhatIsThereElseTheAudioDefault) {
    const QString player = "C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE";
    ExpectPlan(Resolver(), player, {LaunchPlan::Kind::Program, c + "/PROGRAM FILES/WINAMP/WINAMP.EXE", {}});
    ASSERT_TRUE(QFile::remove(c + "/PROGRAM FILES/WINAMP/WINAMP.EXE"));
    ExpectPlan(Resolver(), player, {LaunchPlan::Kind::DefaultApp, "player.desktop", {}});
    // The fallback recognises the player when its path is quoted and in lower case too, and hands
    // the default application the file under its native name.
    ExpectPlan(Resolver(), "\"c:\\program files\\winamp\\winamp.exe\" C:\\notes.txt",
               {LaunchPlan::Kind::DefaultApp, "player.desktop", {c + "/notes.txt"}});
    try {
        Resolver("/nonexistent", false).Resolve(player);
        // Reached only if Resolve returned, which would mean that a player was found from nowhere.
        // An exception other than LaunchFailure is not caught here and fails the test as well.
        ADD_FAILURE() << "resolved without a player";
    } catch (const LaunchFailure& f) {
        EXPECT_EQ(f.Reason(), "no application for audio/mpeg");
    }
}

TEST_F(ResolveTest, NothingStartableFails) {
    const LaunchResolver r = Resolver();
    // fromUtf8 puts replacement characters in place of the invalid bytes, so the resolver gets a
    // well-formed string that names no program.
    QString bad = QString::fromUtf8("\xff\xfe\x80 echo");  // not UTF-8
    // Half of a surrogate pair has no valid UTF-8 form, so this text cannot be turned into a
    // proper file name.
    QString surrogate = QString(QChar(0xD800)) + "echo";
    // Several rows are near misses. "echo", a NUL and "x" must not be cut down to the echo that
    // exists, "exitwindow" is one letter short of the exit command, and C:\..\.. must not climb
    // out of the drive to a real program. DEFRAG.EXE fails because this PATH has no disk utility.
    const QString cases[] = {
        "", "   ", "\t \t", "\"\"", "\"unbalanced", "echo \"a", "nosuchprogram", "doc", "dir",
        bin + "/dir", bin + "/doc", "C:\\notes.txt", "C:\\\\notes.txt", "C:\\PROGRAM FILES",
        "DEFRAG.EXE /ALL/NOPROMPT", "C:\\PROGRAM FILES\\NOTHERE\\X.EXE a b", "Q:\\x.exe",
        "C:\\..\\..\\bin\\echo", QString(100 * 1024, 'x'), "echo" + QString(QChar(0)) + "x", bad,
        surrogate, "RUNDLL32.EXE", "rundll32.exe user.exe,exitwindow",
    };
    for (const QString& line : cases) {
        // One of the lines is 100 KB long, so a failure message shows only its first 60
        // characters.
        EXPECT_THROW(r.Resolve(line), Error) << line.left(60).toStdString();
    }
}

TEST_F(ResolveTest, ToolsWithoutCounterpartFail) {
    // No default applications, nothing on PATH.
    const LaunchResolver r = Resolver("/nonexistent", false);
    // The same lines resolve in the tests above with the full fixture. Here each must end in an
    // Error and not in a plan with an empty program or application.
    for (const char* line : {"NOTEPAD.EXE", "EXPLORER.EXE C:\\RECYCLED", "WINFILE.EXE", "REGEDIT.EXE",
                             "DOSPRMPT.PIF", "SNDVOL32.EXE", "IEXPLORE.EXE",
                             "rundll32.exe shell32.dll,Control_RunDLL timedate.cpl"})
        EXPECT_THROW(r.Resolve(line), Error) << line;
}

// Why nothing can be started, as the log line gives it.
TEST_F(ResolveTest, AFailureSaysWhy) {
    // Two resolvers reach different stages. The bare one has neither programs nor default
    // applications, so a Windows tool fails for want of a counterpart, while the full one shows
    // the failures of parsing and lookup.
    const LaunchResolver tools = Resolver("/nonexistent", false);
    const LaunchResolver r = Resolver();
    // The row with both an open quote and a NUL gives the NUL as its reason, so that check has to
    // come before the one for quotes.
    const struct {
        const LaunchResolver* resolver;
        QString line;
        const char* reason;
    } cases[] = {
        {&r, "", "empty command line"},
        {&r, "\"unbalanced", "unbalanced quote"},
        {&r, "echo a" + QString(QChar(0)) + "b", "it holds a NUL character, which no command line can"},
        {&r, "\"echo" + QString(QChar(0)), "it holds a NUL character, which no command line can"},
        {&r, "nosuchprogram", "not found"},
        {&r, "nosuchprogram -x", "not found"},
        {&r, bin + "/doc", "not executable"},
        {&r, "C:\\notes.txt", "not executable"},
        {&r, bin + "/dir", "a folder, not a program"},
        {&tools, "NOTEPAD.EXE", "no application for text/plain"},
        {&tools, "REGEDIT.EXE", "no application for text/plain"},
        {&tools, "DOSPRMPT.PIF", "no terminal emulator installed"},
        {&tools, "EXPLORER.EXE C:\\", "no application for inode/directory (no file manager)"},
    };
    // The matcher checks the exception's type and its reason together, so a plain Error with the
    // right words would not pass.
    for (const auto& c : cases)
        EXPECT_THAT([&] { c.resolver->Resolve(c.line); },
                    Throws<LaunchFailure>(Property(&LaunchFailure::Reason, c.reason)))
            << c.line.toStdString();
}

TEST_F(ResolveTest, AppPathsOverrides) {
    using K = LaunchPlan::Kind;
    // The value is split into a program and arguments of its own, which come before those of the
    // typed line: NOTEPAD.EXE C:\notes.txt gives --new and then the native path of the file.
    PutAppPath(reg, "NOTEPAD.EXE", bin + "/mypad --new");
    PutAppPath(reg, "Explorer.exe", "echo");  // a name on PATH; key case differs
    PutAppPath(reg, "WINAMP.EXE", "\"" + bin + "/my tool\"");
    PutAppPath(reg, "SCANDSKW.EXE", bin + "/my tool");  // blanks, unquoted, one program
    // A value may itself be a Windows path and goes through the drive map. The override receives
    // the switches as typed, unlike a disk utility found as a substitute, which gets none.
    PutAppPath(reg, "DEFRAG.EXE", "C:\\WINDOWS\\SCANDSKW.EXE");
    PutAppPath(reg, "IEXPLORE.EXE", "/nonexistent/browser");
    PutAppPath(reg, "DOSPRMPT.PIF", "");  // an empty value overrides nothing
    PutAppPath(reg, "rundll32.exe", bin + "/mypad");  // the program, after whole lines
    const LaunchResolver r = Resolver();
    const QString trashFiles = QFileInfo(tmp.path() + "/Trash/files").canonicalFilePath();
    const struct {
        QString line;
        Expect e;
    } cases[] = {
        {"NOTEPAD.EXE C:\\notes.txt", {K::Program, bin + "/mypad", {"--new", c + "/notes.txt"}}},
        {"notepad.exe", {K::Program, bin + "/mypad", {"--new"}}},
        {"EXPLORER.EXE C:\\RECYCLED", {K::Program, bin + "/echo", {trashFiles}}},
        {"C:\\PROGRAM FILES\\WINAMP\\WINAMP.EXE", {K::Program, bin + "/my tool", {}}},
        {"SCANDSKW.EXE /ALL", {K::Program, bin + "/my tool", {"/ALL"}}},
        {"DEFRAG.EXE /ALL/NOPROMPT", {K::Program, c + "/WINDOWS/SCANDSKW.EXE", {"/ALL/NOPROMPT"}}},
        {"DOSPRMPT.PIF", {K::Program, bin + "/x-terminal-emulator", {}}},
        // The whole line's key first, then the program's, before any tool.
        {kExitLine, {K::Program, bin + "/recorder", {}}},
        {"rundll32.exe shell32.dll,Control_RunDLL timedate.cpl",
         {K::Program, bin + "/mypad", {"shell32.dll,Control_RunDLL", "timedate.cpl"}}},
    };
    for (const auto& k : cases) ExpectPlan(r, k.line, k.e);
    // An override naming a missing program fails as a missing program does.
    EXPECT_THROW(r.Resolve("C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE"), Error);
}

// ------------------------------------------------------------------ starting

class StartTest : public ResolveTest {
protected:
    // Adds real starts to the resolver's fixture. The base class runs first because it makes the
    // folders, the registry and the plain scripts that are replaced here.
    void SetUp() override {
        ResolveTest::SetUp();
        log = tmp.path() + "/record.log";
        // The recorder behind the names the tests run.
        QFile::remove(bin + "/echo");
        // QFile::link does not replace an existing file, so the scripts made by the base class
        // have to go before the links can take their names.
        QFile::remove(bin + "/recorder");
        ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, bin + "/echo"));
        ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, bin + "/recorder"));
        // Has the execute bit but no format that the kernel can run. The resolver accepts it, and
        // the failure comes only from exec.
        MakeExecutable(bin + "/garbage", QByteArray("\x01\x02\x03 not a program"));
        // Started programs inherit the environment, and this variable carries the path of the log
        // that ReadRecords later reads.
        qputenv("ZEM_RECORD_LOG", log.toUtf8());
        // Saved before the change, since TearDown needs it. Running in a folder of the test's own
        // also makes stray files easy to detect.
        savedCwd = QDir::currentPath();
        work = tmp.path() + "/cwd";
        QDir().mkpath(work);
        QDir::setCurrent(work);
        // The same folders as the base class's drive map, so the launcher's C: drive is the folder
        // that the tests call c. The open folder differs from the current one, which lets a test
        // tell from a record's cwd which of the two a start used.
        LinuxLauncher::Options o;
        o.driveBase = tmp.path() + "/zembrel";
        o.desktopDir = tmp.path() + "/Desktop";
        o.trashFiles = tmp.path() + "/Trash/files";
        o.path = bin;
        o.openFolder = tmp.path() + "/exe-folder";
        QDir().mkpath(o.openFolder);
        o.defaultApp = [](const QString&) { return QString(); };
        // A guard: if the exit command ever got past its override, the test would fail here and
        // the throw would end the attempt without touching the machine.
        o.powerOff = [] {
            ADD_FAILURE() << "a real power-off was asked for";
            throw Error(errFileNotFound, "refused");
        };
        launcher.emplace(&reg, o);
    }
    // Leaves the temporary folder before it is deleted, and takes the log variable out of the
    // environment that later tests share.
    void TearDown() override {
        QDir::setCurrent(savedCwd);
        qunsetenv("ZEM_RECORD_LOG");
    }
    // Started programs write their records in their own time, so this polls for up to 5 seconds,
    // 250 times 20 ms. It returns at the first sight of n records, or with fewer when time runs
    // out, so callers must check the size. It cannot prove that no further record follows.
    std::vector<test::Record> WaitRecords(size_t n) {
        for (int i = 0; i < 250 && ReadRecords(log).size() < n; ++i) QThread::msleep(20);
        return ReadRecords(log);
    }
    QString log, savedCwd, work;
    std::optional<LinuxLauncher> launcher;
};

TEST_F(StartTest, ArgumentsAreLiteralAndNoDescriptorIsInherited) {
    // A descriptor without close-on-exec, as a careless library might leave.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are expected in the child anyway. A lower number here would make the
    // check for leaked ones meaningless.
    ASSERT_GE(leaked, 3);
    const auto pid = launcher->RunCommandLine("echo $HOME; touch x", 1);
    ::close(leaked);
    EXPECT_GT(pid, 0);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    // The returned id has to be that of the program itself, not of some process in between.
    EXPECT_EQ(recs[0].pid, pid);
    EXPECT_EQ(recs[0].args, (QStringList{"$HOME;", "touch", "x"}));
    EXPECT_EQ(recs[0].fds, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(recs[0].cwd, QFileInfo(work).canonicalFilePath());
    // A shell would have taken the text after the semicolon as a second command and created this
    // file.
    EXPECT_FALSE(QFile::exists(work + "/x"));
    EXPECT_FALSE(QFile::exists(savedCwd + "/x"));
}

TEST_F(StartTest, ExitCommandRunsTheRecorderNotAPowerOff) {
    launcher->RunCommandLine(kExitLine, 2);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    // The words of the exit line choose the override and are used up by that; none of them is
    // passed on.
    EXPECT_TRUE(recs[0].args.isEmpty());
}

TEST_F(StartTest, FailuresThrowAndStartNothing) {
    // "garbage" gets as far as exec and fails there, while the other lines have no program to
    // start. The caller must see the same exception type for all of them.
    for (const QString& line : {QString("garbage"), QString("nosuch"), QString(""),
                                QString("C:\\notes.txt"), QString(100 * 1024, 'y'),
                                QString("echo \"open")}) {
        EXPECT_THROW(launcher->RunCommandLine(line, 1), Error) << line.left(40).toStdString();
    }
    // The absence of a record cannot be polled for, so a program started by mistake is given a
    // moment to write one.
    QThread::msleep(100);
    EXPECT_TRUE(ReadRecords(log).empty());
}

using test::CapturedStderr;

TEST_F(StartTest, EveryFailureWritesOneLineToStderr) {
    // Each action is paired with everything it may write. The long line shows how shortening
    // counts: "nosuch " has 7 characters and 293 of the 1000 x's follow, 300 in all, and then
    // comes the full length of 1007.
    const struct {
        std::function<void()> act;
        QString line;
    } cases[] = {
        {[&] { EXPECT_THROW(launcher->RunCommandLine("nosuch -rf /", 1), Error); },
         "zembrel: cannot start \"nosuch -rf /\": not found\n"},
        {[&] { EXPECT_THROW(launcher->RunCommandLine(bin + "/doc", 1), Error); },
         "zembrel: cannot start \"" + bin + "/doc\": not executable\n"},
        {[&] { EXPECT_THROW(launcher->RunCommandLine("NOTEPAD.EXE", 1), Error); },
         "zembrel: cannot start \"NOTEPAD.EXE\": no application for text/plain\n"},
        {[&] { EXPECT_THROW(launcher->RunCommandLine("garbage", 1), Error); },
         "zembrel: cannot start \"garbage\": " + bin + "/garbage: Exec format error\n"},
        {[&] { EXPECT_EQ(launcher->OpenWithAssociation(0, c + "/missing.txt"), 2); },
         "zembrel: cannot open \"" + c + "/missing.txt\": not found\n"},
        // A pasted NUL is named, and shown, not cutting the line short.
        {[&] { EXPECT_THROW(launcher->RunCommandLine("echo a" + QString(QChar(0)) + "b", 1), Error); },
         "zembrel: cannot start \"echo a\\0b\": it holds a NUL character, which no command line "
         "can\n"},
        // A very long command line is named by its start and length.
        {[&] { EXPECT_THROW(launcher->RunCommandLine("nosuch " + QString(1000, 'x'), 1), Error); },
         "zembrel: cannot start \"nosuch " + QString(293, 'x') + "... (1007 characters)\": not found\n"},
    };
    // The whole captured text is compared, so a second line or a missing newline fails as well.
    for (const auto& k : cases) EXPECT_EQ(CapturedStderr(k.act), k.line);
    EXPECT_EQ(CapturedStderr([&] { launcher->RunCommandLine("echo hi", 1); }), "")
        << "a start that works writes nothing";
}

// The results follow the Windows ShellExecute convention, where a value above 32 means success. 2
// means that the file is missing from a folder that exists. 3 means that the way to it is bad: a
// missing folder, an unmapped drive or a climb above the drive's root.
TEST_F(StartTest, OpenRunsAnExecutableInTheOpenFolderAndReportsMissingFiles) {
    MakeFile(tmp.path() + "/exe-folder/.keep");
    EXPECT_GT(launcher->OpenWithAssociation(0, bin + "/echo"), 32);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].cwd, QFileInfo(tmp.path() + "/exe-folder").canonicalFilePath());
    EXPECT_EQ(recs[0].fds, (QStringList{"0", "1", "2"}));
    EXPECT_EQ(launcher->OpenWithAssociation(0, c + "/missing.txt"), 2);
    EXPECT_EQ(launcher->OpenWithAssociation(0, "C:\\\\missing.txt"), 2);
    EXPECT_EQ(launcher->OpenWithAssociation(0, ""), 2);
    EXPECT_EQ(launcher->OpenWithAssociation(0, "C:\\nofolder\\x.txt"), 3);
    EXPECT_EQ(launcher->OpenWithAssociation(0, "Q:\\x.txt"), 3);
    EXPECT_EQ(launcher->OpenWithAssociation(0, "C:\\..\\x.txt"), 3);
}

// A name that is not UTF-8 (Latin-1 "caf\xe9") is listed, typed and opened
// with the bytes it has on disk: the program started is that file.
TEST_F(StartTest, ANameThatIsNotUtf8IsListedAndOpenedWithItsOwnBytes) {
    // Works with raw bytes and system calls, because going through QFile would pass the name
    // through Qt's own encoding and lose the odd bytes.
    const QByteArray folder = EncodeNativeName(c) + "/Docs";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // A hex escape takes in every hex digit that follows it. The blank and the dot after the two
    // odd bytes are what end the escapes.
    const QByteArray file = folder + "/caf\xe9 \xff.sh";
    const QString marker = tmp.path() + "/ran";
    {
        // The inner block closes the descriptor before the file is opened through the launcher,
        // since Linux refuses to execute a file that is still open for writing.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
        ASSERT_GE(fd, 0);
        // The script writes down the path it was started by, without a newline, so the marker can
        // be compared byte for byte with the file's name.
        const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + QFile::encodeName(marker) + "'\n";
        ASSERT_EQ(::write(fd, script.constData(), size_t(script.size())), script.size());
        ::close(fd);
    }
    LinuxFileSystem fs(launcher->Drives());
    const QStringList names = fs.ListFiles("C:\\Docs", "*.*");
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].startsWith("caf")) << "shown, with a mark for each odd byte";
    // The listed name is for display, yet it must lead back to the exact bytes on disk. The steps
    // below depend on this, since they pass that listed name to Exists and to the launcher.
    EXPECT_EQ(EncodeNativeName(names[0]), QByteArray("caf\xe9 \xff.sh"));
    EXPECT_TRUE(fs.Exists("C:\\Docs\\" + names[0]));
    LinuxIcons icons(&launcher->Drives());
    EXPECT_EQ(icons.TypeOf(DecodeNativeName(file.toStdString())), "application/x-shellscript");

    EXPECT_GT(launcher->OpenWithAssociation(0, "C:\\Docs\\" + names[0]), 32);
    QByteArray ran;
    // The shell creates the marker before printf fills it, so an empty file counts as not ready
    // and is read again.
    for (int i = 0; i < 250 && ran.isEmpty(); ++i) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly)) ran = f.readAll();
        if (ran.isEmpty()) QThread::msleep(20);
    }
    EXPECT_EQ(ran, file);
    // Qt's own removal of the temporary folder could not name the file.
    ::unlink(file.constData());
}

// The programs submenu builds "C:\\name" at a drive's root and hands it on
// in that form.
TEST_F(StartTest, ADesktopEntryAtADrivesRootOpensThroughADoubledBackslash) {
    QFile f(c + "/Recorder Link.desktop");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + QFile::encodeName(bin) +
            "/recorder from-link\n");
    // Flushes the entry to disk before the launcher reads it.
    f.close();
    // The string holds two backslashes after the colon. They count as one, so the entry is found
    // at the root of C:, and its Exec line supplies the argument checked below.
    EXPECT_GT(launcher->OpenWithAssociation(0, "C:\\\\Recorder Link.desktop"), 32);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args, QStringList{"from-link"});
    EXPECT_EQ(launcher->OpenWithAssociation(0, "C:\\\\No Link.desktop"), 2);
}

// What a command box holds: the system's room for arguments less the
// environment and some headroom, within a floor and a cap.
TEST(CommandLineRoom, Table) {
    // The room is the limit less the environment and 8192 bytes of headroom: 131072 - 3000 - 8192
    // gives 119880. An environment of 200 KB would make that negative, so the floor of 4096
    // applies. For 2 MB the result would be 2085960, which the cap cuts down. A limit of -1 counts
    // as 128 KB.
    const struct {
        long argMax;
        qsizetype environment;
        qsizetype room;
    } cases[] = {
        {2 * 1024 * 1024, 3000, kCommandLineCap},  // the usual Linux value: the cap
        {128 * 1024, 3000, 128 * 1024 - 3000 - 8192},
        {128 * 1024, 200 * 1024, 4096},   // a huge environment: the POSIX floor
        {-1, 0, 128 * 1024 - 8192},       // unknown: the old fixed limit
        {long(1) << 40, 0, kCommandLineCap},  // an unlimited stack
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineRoom(c.argMax, c.environment), c.room) << c.argMax << " " << c.environment;
    EXPECT_GT(kCommandLineCap, 32767 * 4) << "well above a line edit's default";
}

TEST_F(StartTest, CommandLinesAsLongAsTheLimitStartAndLongerOnesFailAtTheStart) {
    // The value depends on the system and environment the test runs in, so only its bounds are
    // checked.
    const qsizetype limit = launcher->CommandLineLimit();
    EXPECT_GE(limit, 100 * 1024) << "a 100 KB paste fits on this system";
    EXPECT_LE(limit, kCommandLineCap);
    // 100 KB of arguments in words of 1000 characters each start whole.
    QString line = "echo";
    // Each round adds a blank and 999 equal letters, 1000 characters in all, so the finished line
    // has 100004. Changing letters from word to word make a mix-up visible.
    for (int i = 0; i < 100; ++i) line += ' ' + QString(999, QChar('a' + i % 26));
    EXPECT_GT(launcher->RunCommandLine(line, 1), 0);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args.size(), 100);
    // The 100 words joined by 99 blanks make 99999 characters. Adding 5 for "echo" and its blank
    // gives the full 100004, so nothing was cut off.
    EXPECT_EQ(recs[0].args.join(' ').size() + 5, line.size());
    // One word longer than the kernel takes for one argument: a failed start.
    EXPECT_THROW(launcher->RunCommandLine("echo " + QString(200 * 1024, 'x'), 1), Error);
}

// ------------------------------------------------------------------ search and folders

TEST_F(ResolveTest, RelativePathEntriesAreNeverSearched) {
    // "prog" lies in the current folder and in its bin/ only.
    const QString cwd = tmp.path() + "/cwd";
    MakeExecutable(cwd + "/prog");
    MakeExecutable(cwd + "/bin/prog");
    const QString saved = QDir::currentPath();
    QDir::setCurrent(cwd);
    // By POSIX rules an empty PATH entry means the current folder, so "", ":" and a leading "::"
    // would find prog just as "." does. All of them have to be skipped, not only the entries
    // spelled as relative names.
    for (const char* path : {"bin", "", ".", "bin:.:", ":", "./bin", "::bin", "/nonexistent:.:bin"}) {
        EXPECT_THROW(Resolver(path).Resolve("prog"), Error) << "PATH=" << path;
    }
    // The same folder named absolutely is searched.
    ExpectPlan(Resolver(cwd + "/bin"), "prog", {LaunchPlan::Kind::Program, cwd + "/bin/prog", {}});
    // The checks above are non-fatal, so this line is reached even when one fails, and the
    // temporary folder is no longer current when it is deleted.
    QDir::setCurrent(saved);
}

// A desktop entry starting the recorder, opened through GIO in this process.
class GioLaunchTest : public StartTest {
protected:
    // Writes a desktop entry and returns its path. A second call with the same name overwrites the
    // first. The extra text follows Exec in the same group, so it can carry further keys such as
    // Path.
    QString Entry(const QString& name, const QByteArray& exec, const QByteArray& extra = {}) {
        const QString path = tmp.path() + "/data/applications/" + name;
        MakeFile(path, "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec + "\n" + extra);
        return path;
    }
    QByteArray Recorder() const { return QByteArray(ZEMBREL_RECORDER); }
    QString OpenFolder() const { return QFileInfo(tmp.path() + "/exe-folder").canonicalFilePath(); }
};

TEST_F(GioLaunchTest, ADesktopEntryStartsItsProgramInTheOpenFolder) {
    // The entry has no execute bit, so success here means that it was read as a desktop entry and
    // its Exec line started, not that the file itself was run.
    EXPECT_GT(launcher->OpenWithAssociation(0, Entry("rec.desktop", Recorder() + " from-entry")), 32);
    const auto recs = WaitRecords(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].args, QStringList{"from-entry"});
    EXPECT_EQ(recs[0].cwd, OpenFolder());
    EXPECT_EQ(recs[0].fds, (QStringList{"0", "1", "2"}));
    // An entry whose program does not exist starts nothing.
    EXPECT_LE(launcher->OpenWithAssociation(0, Entry("none.desktop", "/nonexistent/zem-prog")), 32);
    QThread::msleep(100);
    // The total still being 1 shows that the broken entry added nothing to the first start.
    EXPECT_EQ(ReadRecords(log).size(), 1u);
}

// A relative program in Exec= would be looked for in whatever folder the
// program starts in (the executable's here): it fails as a missing program
// does, with its line on stderr, and is never reported as started.
TEST_F(GioLaunchTest, ARelativeProgramFailsAsAMissingOneDoes) {
    // The recorder lies where each relative name would lead from the
    // folders involved.
    for (const QString& folder : QStringList{work, OpenFolder(), tmp.path() + "/data/applications"}) {
        QDir().mkpath(folder + "/bin");
        QFile::link(ZEMBREL_RECORDER, folder + "/prog");
        QFile::link(ZEMBREL_RECORDER, folder + "/bin/prog");
    }
    const struct {
        QByteArray exec;
        QString line;
    } cases[] = {
        {"./prog", "program not found: ./prog (a relative path names no program)"},
        {"bin/prog", "program not found: bin/prog (a relative path names no program)"},
        {"../exe-folder/prog", "program not found: ../exe-folder/prog (a relative path names no program)"},
        {"/nonexistent/zem-prog", "program not found: /nonexistent/zem-prog"},
    };
    for (const auto& c : cases) {
        const QString entry = Entry("rel.desktop", c.exec + " arg");
        int result = 0;
        // The result comes back through the captured reference, because CapturedStderr returns
        // only the text written while the action ran.
        const QString err = CapturedStderr([&] { result = launcher->OpenWithAssociation(0, entry); });
        // 31 is not above 32, so a caller that follows the usual convention takes it as a failure.
        EXPECT_EQ(result, 31) << c.exec.toStdString();
        EXPECT_EQ(err, "zembrel: cannot open \"" + entry + "\": " + c.line + "\n") << c.exec.toStdString();
    }
    QThread::msleep(100);
    EXPECT_TRUE(ReadRecords(log).empty());
    // The same rule one level down: the working folder passed here does contain both programs, and
    // the spawn must still report that there is no such file.
    EXPECT_EQ(SpawnDetached("bin/prog", {}, work).error, ENOENT);
    EXPECT_EQ(SpawnDetached("prog", {}, work).error, ENOENT);
    QThread::msleep(100);
    EXPECT_TRUE(ReadRecords(log).empty());
}

// The program runs in the folder that Path names. An empty Path counts as none and gives the open
// folder, whereas a folder that does not exist prevents the start instead of falling back.
TEST_F(GioLaunchTest, ThePathKeyIsTheWorkingFolder) {
    const QString own = tmp.path() + "/entry folder";
    QDir().mkpath(own);
    struct Case {
        QByteArray path;  // the Path= line, or none
        QString cwd;      // where the program runs; empty: it does not start
    } cases[] = {
        {"Path=" + QFile::encodeName(own) + "\n", QFileInfo(own).canonicalFilePath()},
        {"", OpenFolder()},
        {"Path=\n", OpenFolder()},
        {"Path=" + QFile::encodeName(tmp.path()) + "/missing\n", QString()},
    };
    // The log keeps growing over the cases, so each one compares with the number of starts so far
    // and not with 1.
    size_t started = 0;
    for (const Case& c : cases) {
        const int result =
            launcher->OpenWithAssociation(0, Entry("path.desktop", Recorder(), c.path));
        if (c.cwd.isEmpty()) {
            EXPECT_LE(result, 32) << c.path.toStdString();
            QThread::msleep(100);
            EXPECT_EQ(ReadRecords(log).size(), started) << c.path.toStdString();
            continue;
        }
        EXPECT_GT(result, 32) << c.path.toStdString();
        // Counts this start before waiting, so the wait is for the new total and the last record
        // belongs to this case.
        const auto recs = WaitRecords(++started);
        ASSERT_EQ(recs.size(), started) << c.path.toStdString();
        EXPECT_EQ(recs.back().cwd, c.cwd) << c.path.toStdString();
    }
}

TEST_F(GioLaunchTest, ARelativePathEntryIsNeverSearched) {
    // "zem-prog" is the recorder in the current folder and in its bin/ only.
    ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, work + "/zem-prog"));
    QDir().mkpath(work + "/bin");
    ASSERT_TRUE(QFile::link(ZEMBREL_RECORDER, work + "/bin/zem-prog"));
    const QString entry = Entry("rel.desktop", "zem-prog");
    // An entry's program is looked up on the process's own PATH, not on the one in the launcher's
    // options, so the variable itself has to be changed and put back.
    const QByteArray savedPath = qgetenv("PATH");
    for (const char* path : {"bin", ".", "bin:.::/nonexistent", ":"}) {
        qputenv("PATH", path);
        EXPECT_LE(launcher->OpenWithAssociation(0, entry), 32) << "PATH=" << path;
    }
    // Named absolutely, the same folder is searched.
    qputenv("PATH", ".:" + QFile::encodeName(work) + "/bin");
    // The leading "." is passed over without spoiling the rest of the list, and the absolute
    // folder after it supplies the program.
    EXPECT_GT(launcher->OpenWithAssociation(0, entry), 32);
    qputenv("PATH", savedPath);
    const auto recs = WaitRecords(1);
    // WaitRecords returns at the first record. The extra pause would reveal a late one from the
    // four attempts that should have failed.
    QThread::msleep(100);
    EXPECT_EQ(ReadRecords(log).size(), 1u);
    // The started program gets the absolute entries only.
    ASSERT_EQ(recs.size(), 1u);

    // A command line never searches them either.
    LinuxLauncher::Options o;
    o.driveBase = tmp.path() + "/zembrel";
    o.path = "bin:.::";
    o.refreshStartMenu = false;
    o.defaultApp = [](const QString&) { return QString(); };
    // A second launcher over the same registry, needed because the search path for command lines
    // is set through the options.
    LinuxLauncher relative(&reg, o);
    EXPECT_THROW(relative.RunCommandLine("zem-prog", 1), Error);
}

// Both ways of starting a program leave it the same: its own session, no
// blocked or ignored signal, no descriptor but 0 to 2, whatever the shell's
// own state.
TEST_F(GioLaunchTest, BothLaunchPathsStartTheirChildrenAlike) {
    // A blocked signal mask and ignored signals both survive fork and exec, so a child would
    // inherit them unless the launcher resets them. The test sets up both kinds, and an open
    // descriptor, before starting anything.
    sigset_t block, before;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &before), 0);
    struct sigaction ignore {}, oldUsr2 {}, oldHup {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &oldUsr2);
    sigaction(SIGHUP, &ignore, &oldHup);
    const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec

    const auto pid = launcher->RunCommandLine("echo spawned", 1);
    const int opened = launcher->OpenWithAssociation(0, Entry("alike.desktop", Recorder() + " gio"));

    ::close(leaked);
    // The process's own signal state is restored before the first check, so a fatal failure below
    // cannot leave it changed for later tests.
    sigaction(SIGUSR2, &oldUsr2, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_GT(pid, 0);
    EXPECT_GT(opened, 32);
    auto recs = WaitRecords(2);
    ASSERT_EQ(recs.size(), 2u);
    // The two programs run independently and may write their records in either order. Sorting by
    // arguments puts "gio" before "spawned" every time.
    std::sort(recs.begin(), recs.end(),
              [](const test::Record& a, const test::Record& b) { return a.args < b.args; });
    EXPECT_EQ(recs[0].args, QStringList{"gio"});
    EXPECT_EQ(recs[1].args, QStringList{"spawned"});
    for (const test::Record& r : recs) {
        const std::string which = r.args.join(' ').toStdString();
        // Leading a session of its own keeps a program apart from the terminal session of the
        // shell that started it.
        EXPECT_TRUE(r.sessionLeader) << which;
        EXPECT_EQ(r.blockedSignals.join(',').toStdString(), "") << which << ": blocked";
        EXPECT_EQ(r.ignoredSignals.join(',').toStdString(), "") << which << ": ignored";
        EXPECT_EQ(r.fds.join(',').toStdString(), "0,1,2") << which;
    }
}

}  // namespace
}  // namespace zem
