// Drives and folders on Linux, through the drive map: each drive letter is a
// folder (the dosdevices links), a Windows path is found component by
// component, case-insensitively, spelled as on disk. A path that starts with
// "/" is native and is named by the drive that holds it.
//
// Drive labels: a drive whose folder is the root of a file system shows that
// file system's volume label where one is known (/dev/disk/by-label);
// otherwise the folder's name, or its native path for "/".
//
// Current folders: the current drive and its folder come from the process's
// working folder at start (drive C:'s root when no drive holds it); every
// other drive starts at its root. A current folder that has gone since
// falls back to the nearest folder above it that still exists.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Drives.h"
#include "platform/linux/RecentListing.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace zem {

class LinuxFileSystem : public FileSystem {
public:
    // recent: where each reading of files is noted, when given.
    explicit LinuxFileSystem(const DriveMap& drives, RecentListing* recent = nullptr);

    std::vector<DriveInfo> Drives() override;
    QChar CurrentDrive() override;
    QString CurrentFolder(QChar drive) override;
    void SetCurrentFolder(const QString& path) override;
    QString FolderPath(const QString& path) override;
    QStringList ListFolders(const QString& path) override;
    QStringList ListFiles(const QString& path, const QString& pattern) override;
    bool Exists(const QString& path) override;
    FolderEntries ListEntries(const QString& path) override;
    std::optional<qint64> FolderStamp(const QString& path) override;
    // On a short thread: the folder's entries, and for each link (or entry
    // of unknown type) the status of what it names, the calls that make a
    // listing of links slow on a cold cache. Once for each state of the
    // folder (its stamp), one reading at a time; the thread is joined as
    // soon as it is done (or when the next listing starts), and never
    // waited for.
    void ReadAhead(const QString& path) override;
    // A reading ahead is started and not yet joined.
    bool ReadingAhead() const { return ahead_ != nullptr; }
    ~LinuxFileSystem() override;

    // The native path of a Windows path, spelled as on disk where it exists.
    struct Located {
        QString windows;  // "C:\WINDOWS\Start Menu"
        QString native;
        bool exists = false;  // every component was found
    };
    std::optional<Located> Locate(const QString& path) const;

    // Pure: the volume label as /dev/disk/by-label spells it, unescaped
    // ("My\x20Disk" -> "My Disk").
    static QString UnescapeLabel(const QString& name);

private:
    // One pass over a folder: its folders and the files matching the
    // pattern into whichever of the two lists is given. The type of an entry
    // is the folder's own record of it, else one status call relative to the
    // folder; a big folder, or one of many links, is worked on in parts on
    // short threads beside the reading.
    void Scan(const QString& path, QStringList* folders, QStringList* files, const QString& pattern);
    QString Label(const QString& root) const;
    // Joins a reading ahead that is done.
    void JoinReadAhead();
    // Joins it once it is done, looking again a little later until then.
    void ReapReadAhead();
    struct Ahead;
    // The drive and folder the program was started in, found at the first
    // question about the current drive or folder (not on the way to the
    // first paint).
    void FindStartFolder();
    const DriveMap& drives_;
    RecentListing* recent_;
    bool startFolderFound_ = false;
    QChar currentDrive_ = 'C';
    std::map<QChar, QString> current_;
    std::unique_ptr<Ahead> ahead_;  // the reading ahead under way
    std::optional<qint64> aheadStamp_;  // the folder state last read ahead
    QObject reaper_;                    // the queued checks that join it
};

}  // namespace zem
