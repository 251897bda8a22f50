// The associated icon of a file on Linux: the content type by name, by
// content where the name says nothing, executables, desktop entries, folders
// through links, and one theme lookup per type.
#include "platform/linux/Drives.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxIcons.h"
#include "platform/linux/RecentListing.h"

#include <glib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace zem {
namespace {

// Parent folders are made first, so a nested path such as many/f0.txt works in an empty temporary
// folder. A failed open ends only this helper: ASSERT_TRUE returns from the function it stands in,
// and the calling test runs on with the failure recorded.
void Write(const QString& path, const QByteArray& data, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Compares pixels, so equal pictures match even when they were built separately. A null pixmap
// equals nothing, not even another null one, so two missing icons can't pass as a match.
bool Same(const QPixmap& a, const QPixmap& b) {
    return !a.isNull() && !b.isNull() && a.toImage() == b.toImage();
}

// Each test gets a new instance, and with it its own temporary folder, sample files and icon
// source; nothing found by one test carries over to the next.
class LinuxIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        d = tmp.path();
        Write(d + "/notes.txt", "hello\n");
        Write(d + "/README", "plain words in a file without an extension\n");
        Write(d + "/page.html", "<html></html>");
        Write(d + "/tool", "#!/bin/sh\necho hi\n", true);
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the E would become part of the escape.
        Write(d + "/program.bin", "\x7f" "ELF", true);
        Write(d + "/data.zzqx", "?");
        Write(d + "/folderish.desktop",
              "[Desktop Entry]\nType=Application\nName=F\nExec=true\nIcon=folder\n");
        Write(d + "/noicon.desktop", "[Desktop Entry]\nType=Application\nName=N\nExec=true\n");
        // Larger than the 32 pixels expected back, so the picture must be scaled down; one solid
        // colour keeps the centre pixel exact after scaling.
        QImage own(48, 48, QImage::Format_ARGB32);
        own.fill(QColor(10, 200, 30));
        own.save(d + "/own.png");
        Write(d + "/own.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=true\nIcon=" +
                                      (d + "/own.png").toUtf8() + "\n");
        QDir().mkpath(d + "/real folder");
        ASSERT_EQ(::symlink((d + "/real folder").toLocal8Bit().constData(),
                            (d + "/link to folder").toLocal8Bit().constData()),
                  0);
    }
    QTemporaryDir tmp;
    QString d;
    // Without a drive map this one serves plain Linux paths only.
    LinuxIcons icons{nullptr};
};

TEST_F(LinuxIconsTest, TheTypeAFileIsShownBy) {
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "text/plain"},
        {"page.html", "text/html"},
        {"README", "text/plain"},  // no extension: by content
        {"tool", "application/x-executable"},
        {"program.bin", "application/x-executable"},  // an unknown name, executable
        {"data.zzqx", "application/octet-stream"},
        {"link to folder", "inode/directory"},
        {"real folder", "inode/directory"},
    };
    for (auto [name, type] : cases) EXPECT_EQ(icons.TypeOf(d + "/" + name), type) << name;
    // The .txt ending alone is not enough: a file that doesn't exist has no type.
    EXPECT_EQ(icons.TypeOf(d + "/missing.txt"), "");
}

TEST_F(LinuxIconsTest, EveryFileOfAKnownKindHasAnIcon) {
    for (const char* name : {"notes.txt", "README", "page.html", "tool", "program.bin",
                             "data.zzqx", "link to folder", "folderish.desktop",
                             "noicon.desktop", "own.desktop"}) {
        const QPixmap pm = icons.AssociatedIcon(d + "/" + name);
        ASSERT_FALSE(pm.isNull()) << name;
        EXPECT_LE(pm.width(), LinuxIcons::kIconSize) << name;
        EXPECT_LE(pm.height(), LinuxIcons::kIconSize) << name;
    }
    EXPECT_TRUE(icons.AssociatedIcon(d + "/missing.txt").isNull());
    // A desktop entry shows its own Icon=: a theme name, or a file.
    EXPECT_TRUE(Same(icons.AssociatedIcon(d + "/folderish.desktop"),
                     icons.AssociatedIcon(d + "/link to folder")));
    const QImage own = icons.AssociatedIcon(d + "/own.desktop").toImage();
    EXPECT_EQ(own.size(), QSize(32, 32));
    EXPECT_EQ(own.pixelColor(16, 16), QColor(10, 200, 30));
    // Different kinds look different.
    EXPECT_FALSE(Same(icons.AssociatedIcon(d + "/notes.txt"), icons.AssociatedIcon(d + "/tool")));
}

TEST_F(LinuxIconsTest, ManyFilesOfFewTypesAskTheThemeAFewTimesAndShareTheirPictures) {
    // Ten extensions but nine types, as txt and TXT fold to one key below. Each extension gets 50
    // of the 500 files.
    const char* exts[] = {"txt", "TXT", "html", "png", "jpg", "mp3", "pdf", "c", "h", "zip"};
    for (int i = 0; i < 500; ++i) Write(d + QString("/many/f%1.%2").arg(i).arg(exts[i % 10]), "x");
    const int before = icons.ThemeLookups();
    std::map<QString, qint64> keyByExt;
    for (int i = 0; i < 500; ++i) {
        const QString ext = QString(exts[i % 10]).toLower();
        const QPixmap pm = icons.AssociatedIcon(d + QString("/many/f%1.%2").arg(i).arg(exts[i % 10]));
        ASSERT_FALSE(pm.isNull());
        // emplace stores the key of the first picture for an extension and leaves it alone
        // afterwards. Copies of one QPixmap share a cacheKey, while pixmaps built separately
        // differ even with equal pixels, so this proves sharing and not mere likeness.
        auto [it, fresh] = keyByExt.emplace(ext, pm.cacheKey());
        if (!fresh) {
            EXPECT_EQ(it->second, pm.cacheKey()) << "one shared picture per type";
        }
    }
    // At most a handful of names tried per type, never per file.
    EXPECT_LE(icons.ThemeLookups() - before, 9 * 6);
}

// A desktop entry is read once for as long as it stays the same file;
// rewritten, or another file at its name, it is read again.
TEST_F(LinuxIconsTest, ADesktopEntryIsReadOncePerFileAsItIs) {
    const QString entry = d + "/own.desktop";
    const QPixmap first = icons.AssociatedIcon(entry);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(icons.EntryReads(), 1);
    EXPECT_TRUE(Same(icons.AssociatedIcon(entry), first));
    EXPECT_EQ(icons.EntryReads(), 1) << "the same file again";
    Write(d + "/other.desktop", "[Desktop Entry]\nType=Application\nName=X\nExec=true\nIcon=folder\n");
    ASSERT_EQ(::rename((d + "/other.desktop").toLocal8Bit().constData(), entry.toLocal8Bit().constData()), 0);
    const QPixmap replaced = icons.AssociatedIcon(entry);
    EXPECT_EQ(icons.EntryReads(), 2) << "another file at that name";
    EXPECT_TRUE(Same(replaced, icons.AssociatedIcon(d + "/folderish.desktop")));
}

// How many of this process's descriptors are open on that folder.
int OpenOn(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        n += fd.symLinkTarget() == canonical;
    return n;
}

// The folder of the files looked up is held open only while lookups follow
// each other: soon after the last one nothing of it stays open (a removable
// drive can be unmounted).
TEST_F(LinuxIconsTest, NoFolderStaysOpenAfterTheLookups) {
    ASSERT_EQ(OpenOn(d), 0);
    ASSERT_FALSE(icons.AssociatedIcon(d + "/notes.txt").isNull());
    ASSERT_FALSE(icons.AssociatedIcon(d + "/page.html").isNull());
    EXPECT_EQ(OpenOn(d), 1) << "one for both";
    QDeadlineTimer deadline(4000);
    while (OpenOn(d) > 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(OpenOn(d), 0);
    EXPECT_FALSE(icons.AssociatedIcon(d + "/notes.txt").isNull()) << "and opened again when needed";
}

// The icons of the files the file system has just listed come from that
// listing and their names, without a call to the system; a link whose
// target is gone still has none, a desktop entry is still read, and once
// the listing is forgotten each file is looked up again.
TEST_F(LinuxIconsTest, TheFilesJustListedNeedNoLookup) {
    DriveMap drives = DriveMap::EnsureDefaults(d + "/zembrel", d + "/Desktop", d + "/Trash");
    RecentListing listing;
    LinuxFileSystem files(drives, &listing);
    LinuxIcons mapped(&drives, &listing);
    const QString docs = drives.Root('C') + "/DOCS";
    for (const char* n : {"a.txt", "b.html", "c.png", "Notes.TXT"}) Write(docs + "/" + n, "x");
    Write(docs + "/own.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=true\nIcon=folder\n");
    ASSERT_EQ(::symlink((docs + "/gone").toLocal8Bit().constData(), (docs + "/gone.txt").toLocal8Bit().constData()), 0);
    const QStringList names = files.ListFiles("C:\\DOCS", "*.*");
    ASSERT_EQ(names.size(), 6);
    std::map<QString, QPixmap> icon;
    for (const QString& n : names) icon[n] = mapped.AssociatedIcon("C:\\DOCS\\" + n);
    EXPECT_EQ(mapped.StatusCalls(), 1) << "the desktop entry alone";
    EXPECT_TRUE(icon["gone.txt"].isNull()) << "a link whose target is gone";
    EXPECT_TRUE(Same(icon["own.desktop"], icons.AssociatedIcon(d + "/folderish.desktop")));
    EXPECT_TRUE(Same(icon["a.txt"], icons.AssociatedIcon(d + "/notes.txt")));
    EXPECT_TRUE(Same(icon["Notes.TXT"], icon["a.txt"]));
    EXPECT_FALSE(Same(icon["c.png"], icon["a.txt"]));

    listing.Forget();
    for (const QString& n : names) {
        const QPixmap again = mapped.AssociatedIcon("C:\\DOCS\\" + n);
        EXPECT_EQ(again.isNull(), icon[n].isNull()) << n.toStdString();
    }
    EXPECT_GE(mapped.StatusCalls(), 1 + 6) << "each file looked up";
}

TEST_F(LinuxIconsTest, WindowsPathsGoThroughTheDriveMap) {
    DriveMap drives = DriveMap::EnsureDefaults(d + "/zembrel", d + "/Desktop", d + "/Trash");
    LinuxIcons mapped(&drives);
    // Stored as Notes.txt but asked for as NOTES.TXT, so the lookup has to ignore case as well as
    // translate the drive.
    Write(drives.Root('C') + "/DOCS/Notes.txt", "hi");
    EXPECT_TRUE(Same(mapped.AssociatedIcon("C:\\DOCS\\NOTES.TXT"),
                     mapped.AssociatedIcon(d + "/notes.txt")));
    EXPECT_TRUE(mapped.AssociatedIcon("Q:\\x.txt").isNull());
    EXPECT_TRUE(icons.AssociatedIcon("C:\\DOCS\\NOTES.TXT").isNull()) << "no drive map";
}

// A window's application by its WM_CLASS: the desktop entry named after the
// class, else the one whose StartupWMClass names it. GIO reads the XDG
// folders once per process (g_get_user_data_dir): ctest runs each test in a
// process of its own, where this one sets them first; a run of the whole
// binary, where an earlier test read them, skips it.
TEST_F(LinuxIconsTest, AWindowsApplicationIconComesFromTheDesktopEntryOfItsClass) {
    const QByteArray home = qgetenv("XDG_DATA_HOME"), dirs = qgetenv("XDG_DATA_DIRS");
    const bool hadHome = qEnvironmentVariableIsSet("XDG_DATA_HOME"),
               hadDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", (d + "/data").toUtf8());
    qputenv("XDG_DATA_DIRS", (d + "/none").toUtf8());
    if (QString::fromUtf8(g_get_user_data_dir()) != d + "/data") {
        hadHome ? qputenv("XDG_DATA_HOME", home) : qunsetenv("XDG_DATA_HOME");
        hadDirs ? qputenv("XDG_DATA_DIRS", dirs) : qunsetenv("XDG_DATA_DIRS");
        GTEST_SKIP() << "the XDG folders were read before: needs a process of its own";
    }
    QImage blue(32, 32, QImage::Format_ARGB32), red(32, 32, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    red.fill(QColor(255, 0, 0));
    blue.save(d + "/blue.png");
    red.save(d + "/red.png");
    Write(d + "/data/applications/editor.desktop",
          "[Desktop Entry]\nType=Application\nName=E\nExec=true\nIcon=" + (d + "/blue.png").toUtf8() + "\n");
    Write(d + "/data/applications/org.example.Viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=V\nExec=true\nStartupWMClass=Viewer\nIcon=" +
              (d + "/red.png").toUtf8() + "\n");
    struct Case {
        const char *instance, *cls;
        QColor colour;  // invalid: none
    } cases[] = {
        {"editor", "Editor", QColor(0, 0, 255)},  // named after the class, in lower case
        {"viewer", "Viewer", QColor(255, 0, 0)},  // by StartupWMClass
        {"x", "VIEWER", QColor(255, 0, 0)},       // whose case does not matter
        {"nothing", "Nothing", QColor()},
        {"", "", QColor()},
    };
    for (const Case& c : cases) {
        const QPixmap pm = icons.ApplicationIcon(c.instance, c.cls);
        if (!c.colour.isValid()) {
            EXPECT_TRUE(pm.isNull()) << c.cls;
            continue;
        }
        ASSERT_FALSE(pm.isNull()) << c.cls;
        EXPECT_EQ(pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2), c.colour) << c.cls;
    }
    hadHome ? qputenv("XDG_DATA_HOME", home) : qunsetenv("XDG_DATA_HOME");
    hadDirs ? qputenv("XDG_DATA_DIRS", dirs) : qunsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace zem
