// Drives and folders on Linux through the drive map, on a temporary drive_c:
// spelling as on disk, hidden entries, links, sorting, labels, current
// folders and paths that cannot be read.
#include "platform/Errors.h"
#include "platform/PathRules.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/NativeName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zem {
namespace {

using ::testing::Property;
using ::testing::Throws;

// Makes an empty file and the folders above it. The section up to -2 is the path without its last
// part: `/x/y/z.txt` gives `/x/y`.
void Touch(const QString& path) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Builds a fresh drive_c in a temporary folder for each test. The members are destroyed in reverse
// order, so the file system goes before the drive map and the temporary folder goes last.
class LinuxFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path() + "/zembrel";
        drives.emplace(DriveMap::EnsureDefaults(base, tmp.path() + "/Desktop", tmp.path() + "/Trash/files"));
        c = base + "/drive_c";
        programs = c + "/WINDOWS/Start Menu/Programs";
        QDir().mkpath(programs + "/Accessories");
        QDir().mkpath(programs + "/internet");
        QDir().mkpath(programs + "/.hidden folder");
        Touch(programs + "/Accessories/Text Editor.desktop");
        Touch(programs + "/Accessories/calculator.desktop");
        // A leading dot marks an entry as hidden; this file and `.hidden folder` must not appear
        // in any listing.
        Touch(programs + "/Accessories/.hidden.desktop");
        Touch(programs + "/Accessories/notes.TXT");
        Touch(c + "/real/target.desktop");
        QFile::link(c + "/real/target.desktop", programs + "/Accessories/Linked.desktop");
        // The target is never created, so this link dangles from the start.
        QFile::link(c + "/gone.desktop", programs + "/Accessories/Broken.desktop");
        QFile::link(c + "/real", programs + "/Folder Link");
        // The working folder belongs to the whole process, and a test that changes it would affect
        // the ones after it. TearDown sets it back, which also happens before the temporary folder
        // is deleted.
        savedCwd = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(savedCwd); }
    // Created at the first call and not in SetUp, so a test can set the working folder or add
    // drive links beforehand. Later calls return the same object, and current folders set through
    // it are kept.
    LinuxFileSystem& Fs() {
        if (!fs) fs.emplace(*drives);
        return *fs;
    }
    QTemporaryDir tmp;
    QString base, c, programs, savedCwd;
    std::optional<DriveMap> drives;
    std::optional<LinuxFileSystem> fs;
};

TEST_F(LinuxFiles, FolderPathsAreSpelledAsOnDisk) {
    struct Case {
        QString in;
        QString out;  // empty: no folder
    } cases[] = {
        {"c:\\windows\\start menu\\PROGRAMS", "C:\\WINDOWS\\Start Menu\\Programs"},
        {"C:\\\\WINDOWS\\\\", "C:\\WINDOWS"},
        {"C:/WINDOWS/Start Menu", "C:\\WINDOWS\\Start Menu"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},
        {c + "/WINDOWS", "C:\\WINDOWS"},  // a native path
        {"C:\\WINDOWS\\Start Menu\\Programs\\Folder Link", "C:\\WINDOWS\\Start Menu\\Programs\\Folder Link"},
        {"C:\\NOWHERE", ""},
        {"C:\\WINDOWS\\Start Menu\\Programs\\Accessories\\notes.txt", ""},  // a file
        {"Q:\\", ""},
        {"WINDOWS", ""},
        {"", ""},
    };
    for (const Case& k : cases) {
        // An empty `out` expects an Error: unknown folders, files, unmapped drives, relative paths
        // and the empty path all throw and do not return an empty string.
        if (k.out.isEmpty()) {
            EXPECT_THROW(Fs().FolderPath(k.in), Error) << k.in.toStdString();
        } else {
            EXPECT_EQ(Fs().FolderPath(k.in), k.out) << k.in.toStdString();
        }
    }
}

// The order shows that case is ignored: `calculator.desktop` stands between `Broken` and `Linked`,
// whereas a plain comparison would put it after all names that begin with a capital. A link to a
// folder is listed as a folder.
TEST_F(LinuxFiles, ListingsLeaveOutHiddenEntriesAndSortWithoutCase) {
    EXPECT_EQ(Fs().ListFolders("C:\\WINDOWS\\START MENU\\PROGRAMS"),
              (QStringList{"Accessories", "Folder Link", "internet"}));
    const QString acc = "C:\\WINDOWS\\Start Menu\\Programs\\Accessories";
    EXPECT_EQ(Fs().ListFiles(acc, "*.*"),
              (QStringList{"Broken.desktop", "calculator.desktop", "Linked.desktop", "notes.TXT",
                           "Text Editor.desktop"}))
        << "a link whose target is gone is still a file";
    EXPECT_EQ(Fs().ListFiles(acc, "*.txt"), QStringList{"notes.TXT"});
    // A folder without subfolders gives an empty list, while a missing folder or a path to a file
    // throws.
    EXPECT_EQ(Fs().ListFolders(acc), QStringList{});
    EXPECT_TRUE(Fs().Exists(acc + "\\TEXT EDITOR.DESKTOP"));
    EXPECT_TRUE(Fs().Exists(acc + "\\Broken.desktop"));
    EXPECT_FALSE(Fs().Exists(acc + "\\none.desktop"));
    EXPECT_THROW(Fs().ListFolders("C:\\NOWHERE"), Error);
    EXPECT_THROW(Fs().ListFiles(acc + "\\notes.TXT", "*.*"), Error);
}

TEST_F(LinuxFiles, OneReadingGivesTheFoldersAndTheFilesOfTheListings) {
    for (const QString& folder :
         {QString("C:\\WINDOWS\\Start Menu\\Programs"), QString("C:\\WINDOWS\\Start Menu\\Programs\\Accessories")}) {
        // ListEntries must agree with the two separate listings in both content and order, as the
        // lists are compared element by element.
        const FolderEntries e = Fs().ListEntries(folder);
        EXPECT_EQ(e.folders, Fs().ListFolders(folder)) << folder.toStdString();
        EXPECT_EQ(e.files, Fs().ListFiles(folder, "*.*")) << folder.toStdString();
    }
    EXPECT_THROW(Fs().ListEntries("C:\\NOWHERE"), Error);
}

// A folder of tens of thousands of entries is read and sorted in parts;
// the lists are what one sort of every name gives: without case, then by
// spelling, odd bytes and all, folders apart, the pattern applied.
TEST_F(LinuxFiles, ABigFolderListsInTheSameOrderAsASmallOne) {
    const QByteArray big = EncodeNativeName(c) + "/BIG";
    ASSERT_EQ(::mkdir(big.constData(), 0700), 0);
    static const char* stems[] = {"file", "File", "FILE", "caf\xc3\xa9", "Caf\xc3\x89", "caf\xe9",
                                  "\xce\xa9mega", "zeta", "a", "_x", "10", "9"};
    static const char* exts[] = {".txt", ".TXT", ".png", "", ".Txt"};
    std::vector<QByteArray> files;
    for (int i = 0; i < 40000; ++i) {
        // Names that share long beginnings, and ones that differ early.
        const QByteArray name = QByteArray(stems[i % 12]) + QByteArray::number(i * 7919 % 40000) +
                                (i % 3 ? "" : "-same-long-beginning") + exts[i % 5];
        const int fd = ::open(QByteArray(big + "/" + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.constData();
        ::close(fd);
        files.push_back(name);
    }
    std::vector<QByteArray> folders;
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = QByteArray(stems[(i * 5) % 12]) + "dir" + QByteArray::number(i);
        ASSERT_EQ(::mkdir(QByteArray(big + "/" + name).constData(), 0700), 0);
        folders.push_back(name);
    }
    auto sorted = [](const std::vector<QByteArray>& names, const QString& pattern) {
        std::vector<std::pair<QString, QString>> keyed;
        for (const QByteArray& n : names) {
            const QString name = DecodeNativeName(n.toStdString());
            if (MatchesPattern(name, pattern)) keyed.emplace_back(name.toCaseFolded(), name);
        }
        std::sort(keyed.begin(), keyed.end());
        QStringList out;
        for (auto& k : keyed) out << k.second;
        return out;
    };
    const QString path = "C:\\BIG";
    const FolderEntries e = Fs().ListEntries(path);
    EXPECT_EQ(e.files.size(), 40000);
    EXPECT_TRUE(e.files == sorted(files, "*.*")) << "the files in order";
    EXPECT_TRUE(e.folders == sorted(folders, "*.*")) << "the folders in order";
    EXPECT_TRUE(Fs().ListFiles(path, "*.txt") == sorted(files, "*.txt"));
    EXPECT_TRUE(Fs().ListFolders(path) == e.folders);
    // Qt's own removal of the temporary folder could not name them all.
    for (const QByteArray& n : files) ::unlink(QByteArray(big + "/" + n).constData());
    for (const QByteArray& n : folders) ::rmdir(QByteArray(big + "/" + n).constData());
}

// A folder of links is typed in parts beside the reading: each link is
// listed by what it names, a link whose target is gone as a file that is not
// there, a link to a pipe not at all; the order is that of one sort of every
// name, as in a folder of plain entries.
TEST_F(LinuxFiles, AFolderOfLinksListsEachLinkByWhatItNames) {
    const QString links = c + "/LINKS";
    ASSERT_TRUE(QDir().mkpath(links + "/plain folder"));
    Touch(links + "/Plain File.desktop");
    ASSERT_EQ(::mkfifo(QFile::encodeName(c + "/pipe").constData(), 0600), 0);
    QStringList folders{"plain folder"}, files{"Plain File.desktop"};
    QSet<QString> gone;
    for (int i = 0; i < 1500; ++i) {
        // Mixed case, and numbers out of order, so that the parts' runs
        // interleave in the merge.
        const QString name = QString(i % 2 ? "prog %1" : "Prog %1").arg(i * 7 % 1500);
        switch (i % 5) {
        case 0:
            ASSERT_TRUE(QFile::link(c + "/real", links + '/' + name));
            folders << name;
            break;
        case 1:
            ASSERT_TRUE(QFile::link(c + "/gone.desktop", links + '/' + name + ".desktop"));
            files << name + ".desktop";
            gone << name + ".desktop";
            break;
        case 2:
            ASSERT_TRUE(QFile::link(c + "/pipe", links + '/' + name + ".desktop"));
            break;
        default:
            ASSERT_TRUE(QFile::link(c + "/real/target.desktop", links + '/' + name + ".desktop"));
            files << name + ".desktop";
        }
    }
    auto sorted = [](QStringList names) {
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const int c = a.toCaseFolded().compare(b.toCaseFolded());
            return c != 0 ? c < 0 : a < b;
        });
        return names;
    };
    RecentListing recent;
    LinuxFileSystem lfs(*drives, &recent);
    const FolderEntries e = lfs.ListEntries("C:\\LINKS");
    EXPECT_TRUE(e.folders == sorted(folders)) << "the links to folders with the folder, in order";
    EXPECT_TRUE(e.files == sorted(files)) << "the links to files, gone or not, in order";
    ASSERT_EQ(recent.Count(), std::size_t(e.files.size()));
    int notThere = 0;
    for (qsizetype i = 0; i < e.files.size(); ++i) {
        EXPECT_EQ(recent.Present(std::size_t(i)), !gone.contains(e.files[i])) << e.files[i].toStdString();
        notThere += !recent.Present(std::size_t(i));
    }
    EXPECT_EQ(notThere, 300);
    EXPECT_TRUE(lfs.ListFolders("C:\\LINKS") == e.folders);
    EXPECT_TRUE(lfs.ListFiles("C:\\LINKS", "prog 1*.desktop") ==
                sorted(files.filter(QRegularExpression("^[Pp]rog 1.*\\.desktop$"))));
}

// Reading a folder ahead changes no listing, does nothing for a folder that
// cannot be read, and leaves nothing behind once it is done: its thread is
// joined while the event loop runs, with no listing to join it.
TEST_F(LinuxFiles, AReadingAheadLeavesTheListingsAsTheyAreAndNothingBehind) {
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(QFile::link(c + "/real/target.desktop", programs + QString("/Link %1.desktop").arg(i)));
    const QString path = "C:\\WINDOWS\\Start Menu\\Programs";
    const FolderEntries before = Fs().ListEntries(path);
    Fs().ReadAhead("C:\\NOWHERE");
    EXPECT_FALSE(Fs().ReadingAhead()) << "a folder that is not there is not read";
    Fs().ReadAhead(path);
    Fs().ReadAhead(path);  // under way, or done for this state of the folder
    QElapsedTimer t;
    t.start();
    while (Fs().ReadingAhead() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_FALSE(Fs().ReadingAhead()) << "the reading ahead was not joined";
    Fs().ReadAhead(path);
    EXPECT_FALSE(Fs().ReadingAhead()) << "read ahead once for each state of the folder";
    const FolderEntries e = Fs().ListEntries(path);
    EXPECT_EQ(e.folders, before.folders);
    EXPECT_EQ(e.files, before.files);
}

// The stamp follows what the kernel records of a folder: its modification
// time (set here, as adding an entry does, since two changes within one
// clock tick share a time), and another folder put at its path.
TEST_F(LinuxFiles, AFolderStampChangesWithTheFolder) {
    const QString acc = "C:\\WINDOWS\\Start Menu\\Programs\\Accessories";
    const QString native = programs + "/Accessories";
    const std::optional<qint64> first = Fs().FolderStamp(acc);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(Fs().FolderStamp(acc), first) << "nothing changed";
    // The stamp belongs to the folder and not to the spelling of its path.
    EXPECT_EQ(Fs().FolderStamp("c:\\windows\\start menu\\programs\\accessories"), first);

    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to a fixed moment, which is reused for the replacement folder below.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(native).constData(), times, 0), 0);
    const std::optional<qint64> touched = Fs().FolderStamp(acc);
    EXPECT_NE(touched, first);

    // Replaced by another folder with the same modification time.
    ASSERT_TRUE(QDir().rename(native, native + ".old"));
    // The old folder is renamed and not deleted. Both exist at once, so the new one cannot be
    // given the old one's inode number.
    ASSERT_TRUE(QDir().mkpath(native));
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(native).constData(), times, 0), 0);
    EXPECT_NE(Fs().FolderStamp(acc), touched);

    // Unlike the listings, FolderStamp answers with an empty value and does not throw.
    EXPECT_EQ(Fs().FolderStamp("C:\\NOWHERE"), std::nullopt);
    EXPECT_EQ(Fs().FolderStamp(acc + ".old\\notes.TXT"), std::nullopt) << "a file is no folder";
}

// Root reads every folder: as root the listing runs in a child process as
// the user nobody.
TEST_F(LinuxFiles, AFolderWithoutReadAccessCannotBeListed) {
    QDir().mkpath(c + "/LOCKED/inside");
    QFile::setPermissions(c + "/LOCKED", QFile::Permissions());
    auto check = [&]() -> int {
        LinuxFileSystem lfs(*drives);
        int bad = 0;
        EXPECT_THAT([&] { lfs.ListFolders("C:\\LOCKED"); },
                    Throws<Error>(Property(&Error::Number, errPathFileAccess)));
        EXPECT_THROW(lfs.ListFiles("C:\\LOCKED", "*.*"), Error);
        bad += !lfs.ListFolders("C:\\").contains("LOCKED");  // still shown above it
        return bad;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
    } else {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw) GTEST_SKIP() << "no user nobody";
        QFile::setPermissions(tmp.path(), QFile::Permissions(0x7755));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) ::_exit(100);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    QFile::setPermissions(c + "/LOCKED", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(LinuxFiles, DrivesHaveLabelsAndADanglingLinkIsNoDrive) {
    QFile::link(tmp.path() + "/missing-mount", base + "/dosdevices/m:");
    QDir().mkpath(tmp.path() + "/USB STICK");
    QFile::link(tmp.path() + "/USB STICK", base + "/dosdevices/e:");
    const auto list = Fs().Drives();
    // C, E and Z, in the order of their letters. The link `m:` leads nowhere and is left out, and
    // the calls at the end treat M like a drive that does not exist.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].letter, QChar('C'));
    EXPECT_EQ(list[0].label, "drive_c");
    EXPECT_EQ(list[1].letter, QChar('E'));
    EXPECT_EQ(list[1].label, "USB STICK");
    EXPECT_EQ(list[2].letter, QChar('Z'));
    EXPECT_FALSE(list[2].label.isEmpty()) << "the volume label of / or its path";
    EXPECT_THROW(Fs().CurrentFolder('M'), Error);
    EXPECT_THROW(Fs().FolderPath("M:\\"), Error);
    EXPECT_THROW(Fs().ListFolders("M:\\"), Error);
}

// Any bytes a name has on disk come back from its text unchanged; valid
// UTF-8 is its text.
TEST(NativeNames, DecodeShowsTheTextAndEncodeGivesTheBytesBack) {
    struct Case {
        QByteArray bytes;
        QString text;  // null: not checked
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")},
        {"caf\xe9.txt", QString("caf") + QChar(0xDCE9) + ".txt"},
        {"\xff\xfe", QString() + QChar(0xDCFF) + QChar(0xDCFE)},
        {"\xc3", QString(QChar(0xDCC3))},                       // cut short
        {"\xc0\xaf", QString() + QChar(0xDCC0) + QChar(0xDCAF)},  // overlong
        {"\xed\xb3\xa9", {}},                                   // a surrogate's bytes
        {"\xf4\x90\x80\x80", {}},                              // beyond Unicode
        {"a\x80" "b\xe2\x82", {}},
    };
    for (const Case& k : cases) {
        const QString text = DecodeNativeName(k.bytes.toStdString());
        if (!k.text.isNull()) {
            EXPECT_EQ(text, k.text) << k.bytes.toHex().toStdString();
        }
        EXPECT_EQ(EncodeNativeName(text), k.bytes) << k.bytes.toHex().toStdString();
    }
}

// A backslash, an x and two hex digits stand for one character: `\x20` becomes a space and `\x2f`
// a slash. An escape without its digits stays as written.
TEST(VolumeLabel, Unescape) {
    EXPECT_EQ(LinuxFileSystem::UnescapeLabel("DATA"), "DATA");
    EXPECT_EQ(LinuxFileSystem::UnescapeLabel("My\\x20Disk"), "My Disk");
    EXPECT_EQ(LinuxFileSystem::UnescapeLabel("a\\x2fb"), "a/b");
    EXPECT_EQ(LinuxFileSystem::UnescapeLabel("odd\\x"), "odd\\x");
}

TEST_F(LinuxFiles, CurrentFoldersStartAtTheWorkingFolderAndFallBackWhenRemoved) {
    // Must come before the first Fs(), which creates the file system and with it the starting
    // drive and folder.
    QDir::setCurrent(c + "/WINDOWS");
    EXPECT_EQ(Fs().CurrentDrive(), QChar('C'));
    EXPECT_EQ(Fs().CurrentFolder('c'), "C:\\WINDOWS");
    // The working folder lies on C, so Z starts at its root.
    EXPECT_EQ(Fs().CurrentFolder('Z'), "Z:\\");
    Fs().SetCurrentFolder("c:\\windows\\start menu\\programs\\accessories");
    EXPECT_EQ(Fs().CurrentFolder('C'), "C:\\WINDOWS\\Start Menu\\Programs\\Accessories");
    EXPECT_EQ(Fs().CurrentDrive(), QChar('C'));
    QDir(programs + "/Accessories").removeRecursively();
    // Accessories is gone, so the nearest folder above it that still exists is given instead.
    EXPECT_EQ(Fs().CurrentFolder('C'), "C:\\WINDOWS\\Start Menu\\Programs");
    EXPECT_THROW(Fs().SetCurrentFolder("C:\\NOWHERE"), Error);
    EXPECT_THROW(Fs().CurrentFolder('Q'), Error);
}

}  // namespace
}  // namespace zem
