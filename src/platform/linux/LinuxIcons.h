// The associated icon of a file on Linux, the freedesktop way:
//  - a folder (a link to one, as a file list shows it): the folder icon;
//  - a desktop entry (*.desktop): its own Icon= (a theme name or a file);
//  - any other file: the icon of its content type in the user's icon theme,
//    the type found by the file's name (QMimeDatabase, by extension); a name
//    that says nothing gets, when the file is executable, the executable
//    icon, and when it has no extension at all, the type of its content
//    (the only case in which the file is read);
//  - a type without an icon of its own: its generic icon, then the plain
//    file icon of the theme.
// A file the file system has just listed is known to be there by that
// listing, and its type by its name, with no call to the system; any other
// is looked up in its folder, kept open while the files of one folder follow
// each other, with one status call and no other. Icons are looked up
// once per content type, the type once per lower-cased extension, a desktop
// entry read once per file (device, inode, time and size) and its icon once
// per icon name, so a folder of
// many files of few types asks the theme a few times only; every file of one
// type gets a copy of one shared pixmap. When no desktop environment sets an
// icon theme, Adwaita (or the first installed theme) is used.
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMimeDatabase>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <optional>
#include <sys/types.h>

struct stat;

namespace zem {

class DriveMap;
class RecentListing;

class LinuxIcons : public FileIcons {
public:
    // drives: translates Windows paths (C:\...); native paths pass as given.
    // recent: the file system's last listing, whose files need no lookup.
    explicit LinuxIcons(const DriveMap* drives, RecentListing* recent = nullptr);
    ~LinuxIcons() override;
    LinuxIcons(const LinuxIcons&) = delete;
    LinuxIcons& operator=(const LinuxIcons&) = delete;
    QPixmap AssociatedIcon(const QString& path) override;
    // The icon of the application whose desktop entry matches a window's
    // WM_CLASS (instance and class): the entry named after the class or the
    // instance (as given, then in lower case), else the one whose
    // StartupWMClass is the class. Null when none matches. Cached by class.
    QPixmap ApplicationIcon(const QString& instance, const QString& cls);

    // The content type the icon is chosen by (empty for a missing file).
    QString TypeOf(const QString& nativePath);
    // How many times the icon theme was asked (a cache miss each).
    int ThemeLookups() const { return themeLookups_; }
    static constexpr int kIconSize = 32;

    struct FileIdentity {
        dev_t device;
        ino_t inode;
        qint64 modifiedNs, size;
        bool operator==(const FileIdentity&) const = default;
    };
    // How many times a desktop entry was read for its icon.
    int EntryReads() const { return entryReads_; }
    // How many times a file's status was asked of the system.
    int StatusCalls() const { return statusCalls_; }

private:
    QPixmap IconOfType(const QString& type);
    QPixmap ThemeIcon(const QStringList& names);
    QPixmap DesktopEntryIcon(const QString& nativePath, const struct stat& st);
    QPixmap ReadDesktopEntryIcon(const QString& nativePath);
    QString TypeOf(const QString& nativePath, const struct stat& st);
    // The status of a file (links followed) through its open folder.
    bool StatOf(const QString& nativePath, struct stat* st);
    bool ExecutableIn(const QString& nativePath);
    // The type by the name's extension alone; empty when it says nothing.
    QString TypeByName(const QString& name);
    // For a file of the recent listing: whether it is there; nothing for
    // any other. The listing is let go once its last file was asked for.
    std::optional<bool> Listed(const QString& nativePath);
    void EnsureTheme();
    // The native path of a file; exact: the whole path through the drive
    // map, else its folder's translation kept from the file before.
    std::optional<QString> NativeOf(const QString& path, bool exact);

    const DriveMap* drives_;
    QMimeDatabase db_;
    QHash<QString, QString> typeByExtension_;
    QHash<QString, QPixmap> iconByType_;
    QHash<QString, QPixmap> iconByName_;  // desktop entries' Icon=
    QHash<QString, QPixmap> iconByClass_;  // WM_CLASS instance and class
    static constexpr qsizetype kEntriesKept = 8192;
    QHash<FileIdentity, QPixmap> iconByEntry_;
    int entryReads_ = 0;
    int statusCalls_ = 0;
    RecentListing* recent_;
    int listedGeneration_ = -1;
    std::size_t listedAt_ = 0;  // where the next file is looked for
    static constexpr qint64 kFolderKeptMs = 1000;
    void CloseFolderWhenIdle();
    int folderFd_ = -1;  // fdFolder_, opened for lookups only
    QString fdFolder_;
    QElapsedTimer fdUsed_;
    // Closes the folder a while after its last lookup: an open folder
    // would keep a removable drive from being unmounted.
    QTimer fdIdle_;
    QString folderWindows_, folderNative_;
    QElapsedTimer folderUsed_;
    int themeLookups_ = 0;
    bool themeChecked_ = false;
};

size_t qHash(const LinuxIcons::FileIdentity& id, size_t seed = 0);

}  // namespace zem
