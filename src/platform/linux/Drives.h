// Drive letters on Linux: one symbolic link per drive in a "dosdevices"
// folder ("c:" -> the per-user drive_c folder, "z:" -> "/"), and the
// translation of Windows paths to native ones and back.
//
// A Windows path ("C:\WINDOWS\Start Menu", also with doubled backslashes or
// forward slashes) resolves through the drive's link, matching every
// component case-insensitively against what is on disk; components that do
// not exist keep the spelling given. "." is dropped, ".." removes the
// component before it and is refused when it would climb above the drive's
// root. A path that starts with "/" is native and passes unchanged.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zem {

// A Windows path taken apart: its drive letter (upper case) and its
// components with "." and ".." already applied.
struct WindowsPath {
    QChar drive;
    QStringList components;
    bool operator==(const WindowsPath& o) const {
        return drive == o.drive && components == o.components;
    }
};

// Pure: nothing when the text is not an absolute Windows path ("X:\...",
// "X:" alone) or when ".." climbs above the root.
std::optional<WindowsPath> ParseWindowsPath(const QString& text);

// Whether the text starts like a Windows drive path ("X:", "X:\", "X:/").
bool LooksLikeDrivePath(const QString& text);

// A relative path, with slashes or backslashes, as a native path from the
// process's current folder, cleaned ("a\\b" -> "<current>/a/b").
QString FromCurrentFolder(const QString& relative);

class DriveMap {
public:
    // dosDevices: the folder holding the "c:", "z:" ... links.
    explicit DriveMap(QString dosDevices);

    // $XDG_DATA_HOME/zembrel (~/.local/share/zembrel when unset).
    static QString DefaultBase();

    // Creates, when missing and never overwriting anything, under base:
    // dosdevices/c: -> ../drive_c, dosdevices/z: -> /, and the drive_c
    // skeleton: WINDOWS\Start Menu\Programs, WINDOWS\Desktop (a link to
    // desktopDir), RECYCLED (a link to trashFilesDir), PROGRAM FILES.
    // Returns the map over base/dosdevices.
    static DriveMap EnsureDefaults(const QString& base, const QString& desktopDir,
                                   const QString& trashFilesDir);
    // The same with the user's XDG desktop folder and trash.
    static DriveMap EnsureDefaults();

    const QString& DosDevices() const { return dosDevices_; }
    // Mapped drive letters, upper case, in order; only links that resolve.
    QList<QChar> Drives() const;
    // The native folder a drive maps to (symbolic links resolved); empty
    // when the drive is not mapped or its link is dangling.
    QString Root(QChar drive) const;

    // Windows path -> native path. A native path ("/...") is returned
    // cleaned. Nothing for an unmapped drive, a relative path or ".."
    // above a root.
    std::optional<QString> ToNative(const QString& path) const;
    // Native path -> Windows path on the drive whose root holds it (the
    // longest root wins, so c: comes before z:). Nothing when no drive
    // holds it or the path is not absolute.
    std::optional<QString> ToWindows(const QString& native) const;

private:
    QString dosDevices_;
};

// An installed application as the Programs folder shows it.
struct MenuEntry {
    QString name;         // the name it is shown by
    QString desktopFile;  // absolute path of its desktop entry
    QStringList categories;
    QString folder = {};  // the folder the system's menu files it under; empty: the table's
};

// The Programs folder a freedesktop category list files an entry under: the
// first main category decides ("Network" -> "Internet", "Utility" ->
// "Accessories" ...); "Other" when there is none.
QString ProgramsFolderFor(const QStringList& categories);

// Brings a Programs folder up to date with the installed applications: one
// folder per category, one symbolic link "<name>.desktop" per application.
// Links it made earlier whose application is gone are removed, and so are
// category folders it made that are left empty; the user's own files and
// links are never touched (what it made is listed in a hidden manifest).
void RefreshProgramsFolder(const QString& programs, const std::vector<MenuEntry>& entries);

}  // namespace zem
