/*
 * Maps drive letters to folders through symbolic links and translates paths both ways, and keeps a
 * folder of program links up to date. A DriveMap holds only the path of its link folder: every
 * lookup goes through Root, which reads the disk afresh, so a changed link counts at once.
 * ToNative parses the text first and then walks the disk component by component; ToWindows
 * compares resolved roots. RefreshProgramsFolder works apart from the map and carries its state
 * from run to run in a manifest file.
 */
#include "platform/linux/Drives.h"

#include "platform/linux/NativeName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

namespace {

bool IsSeparator(QChar c) { return c == '\\' || c == '/'; }

// lstat: true when anything (also a dangling link) has this name.
bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(EncodeNativeName(path).constData(), &st) == 0;
}

// The target is stored as given, so a relative one is resolved from the link's folder. Whatever
// already has the name stays, even a dangling link.
void MakeLinkIfMissing(const QString& link, const QString& target) {
    if (Exists(link)) return;
    ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData());
}

// Missing parents are made too, but perms go to the last folder only, and only when it was
// missing. Empty perms leave what the process's umask gives.
void MakeFolderIfMissing(const QString& path, QFile::Permissions perms = {}) {
    if (Exists(path)) return;
    QDir().mkpath(path);
    if (perms) QFile::setPermissions(path, perms);
}

QString DataHome() {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty() && xdg.startsWith('/')) return QFile::decodeName(xdg);
    return QDir::homePath() + "/.local/share";
}

// The entry of folder whose name equals name ignoring case; an exact match
// wins, then the first in sorted order. Empty when there is none.
QString MatchEntry(const QString& folder, const QString& name) {
    // Spares reading the folder when the spelling is already right.
    if (Exists(folder + '/' + name)) return name;
    DIR* d = ::opendir(EncodeNativeName(folder).constData());
    if (!d) return QString();
    QString best;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const QString n = DecodeNativeName(e->d_name);
        // readdir returns names in no fixed order, so the smallest is kept to make the choice
        // stable: for "readme", "README" wins over "Readme".
        if (n.compare(name, Qt::CaseInsensitive) == 0 && (best.isNull() || n < best)) best = n;
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool LooksLikeDrivePath(const QString& text) {
    if (text.size() < 2 || text[1] != ':') return false;
    const QChar d = text[0];
    if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) return false;
    // "C:" and "C:\x" pass; "C:x", which is relative to a drive's current folder, does not.
    return text.size() == 2 || IsSeparator(text[2]);
}

QString FromCurrentFolder(const QString& relative) {
    QString rel = relative;
    rel.replace('\\', '/');
    // Joined by hand: Qt takes a text that starts with ":" for one of its
    // resources (":/../a" would clean to the relative "a").
    return QDir::cleanPath(QDir::currentPath() + '/' + rel);
}

std::optional<WindowsPath> ParseWindowsPath(const QString& text) {
    if (!LooksLikeDrivePath(text)) return std::nullopt;
    WindowsPath out;
    out.drive = text[0].toUpper();
    QString part;
    // Ends the component collected so far. Empty ones come from doubled or trailing separators and
    // are dropped. For "C:\a\..\b", "a" is added, ".." removes it and "b" remains.
    auto flush = [&]() -> bool {
        if (part.isEmpty() || part == ".") {
        } else if (part == "..") {
            if (out.components.isEmpty()) return false;  // above the root
            out.components.removeLast();
        } else {
            out.components << part;
        }
        part.clear();
        return true;
    };
    for (qsizetype i = 2; i < text.size(); ++i) {
        if (IsSeparator(text[i])) {
            if (!flush()) return std::nullopt;
        } else {
            part += text[i];
        }
    }
    // The last component has no separator after it; this call also catches a final ".." as in
    // "C:\..".
    if (!flush()) return std::nullopt;
    return out;
}

DriveMap::DriveMap(QString dosDevices) : dosDevices_(std::move(dosDevices)) {}

QString DriveMap::DefaultBase() { return DataHome() + "/zembrel"; }

DriveMap DriveMap::EnsureDefaults(const QString& base, const QString& desktopDir,
                                  const QString& trashFilesDir) {
    const QString dos = base + "/dosdevices";
    const QString driveC = base + "/drive_c";
    // The folders come before the links, since symlink does not create missing parents.
    MakeFolderIfMissing(dos);
    MakeFolderIfMissing(driveC);
    // Relative, so that the data folder can move with its links intact.
    MakeLinkIfMissing(dos + "/c:", "../drive_c");
    MakeLinkIfMissing(dos + "/z:", "/");

    MakeFolderIfMissing(driveC + "/WINDOWS/Start Menu/Programs");
    MakeFolderIfMissing(driveC + "/PROGRAM FILES");
    if (!desktopDir.isEmpty()) {
        MakeFolderIfMissing(desktopDir);
        MakeLinkIfMissing(driveC + "/WINDOWS/Desktop", desktopDir);
    }
    if (!trashFilesDir.isEmpty()) {
        // The trash's own layout: files/ and info/ side by side, private.
        const QString trash = QFileInfo(trashFilesDir).absolutePath();
        // Each level is made by its own call, the parent first: made as a mere parent of files/,
        // the trash folder would miss these permissions.
        const auto priv = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        MakeFolderIfMissing(trash, priv);
        MakeFolderIfMissing(trashFilesDir, priv);
        MakeFolderIfMissing(trash + "/info", priv);
        MakeLinkIfMissing(driveC + "/RECYCLED", trashFilesDir);
    }
    return DriveMap(dos);
}

DriveMap DriveMap::EnsureDefaults() {
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt falls back to the home folder itself when no desktop folder is known.
    if (desktop.isEmpty() || QDir(desktop) == QDir::home()) desktop = QDir::homePath() + "/Desktop";
    return EnsureDefaults(DefaultBase(), desktop, DataHome() + "/Trash/files");
}

QList<QChar> DriveMap::Drives() const {
    QList<QChar> out;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!Root(QChar(c)).isEmpty()) out << QChar(c);
    return out;
}

// Links are looked up by lower-case letter only. A link to something other than a folder counts as
// unmapped.
QString DriveMap::Root(QChar drive) const {
    const QChar d = drive.toLower();
    if (d < 'a' || d > 'z') return QString();
    const QFileInfo link(dosDevices_ + '/' + d + ':');
    const QString target = link.canonicalFilePath();  // empty when dangling
    if (target.isEmpty() || !QFileInfo(target).isDir()) return QString();
    return target;
}

std::optional<QString> DriveMap::ToNative(const QString& path) const {
    if (path.startsWith('/')) return QDir::cleanPath(path);
    const auto parsed = ParseWindowsPath(path);
    if (!parsed) return std::nullopt;
    QString current = Root(parsed->drive);
    if (current.isEmpty()) return std::nullopt;
    // Once one component is missing, nothing below it can exist, so the rest is added without
    // searching. With "WINDOWS" on disk but no "foo" in it, "C:\windows\foo\Bar" ends in
    // "WINDOWS/foo/Bar".
    bool onDisk = true;  // every component so far exists
    for (const QString& c : parsed->components) {
        QString name = c;
        if (onDisk) {
            const QString found = MatchEntry(current, c);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found;
        }
        // The root "/" already ends in a slash; without this case the result would start with
        // "//".
        current = (current == "/" ? QString() : current) + '/' + name;
    }
    return current;
}

std::optional<QString> DriveMap::ToWindows(const QString& native) const {
    if (!native.startsWith('/')) return std::nullopt;
    // Root returns resolved paths, so the path must be resolved as well to compare. A path that
    // does not exist has no canonical form and is only cleaned, with links in its parents left as
    // they are.
    QString path = QFileInfo(native).canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(native);
    QChar best;
    QString bestRoot;
    for (QChar d : Drives()) {
        const QString root = Root(d);
        // The added slash keeps "/data/cd" from matching the root "/data/c".
        const bool holds = root == "/" || path == root || path.startsWith(root + '/');
        // On equal length the earlier letter stays.
        if (holds && (bestRoot.isEmpty() || root.size() > bestRoot.size())) {
            best = d;
            bestRoot = root;
        }
    }
    if (bestRoot.isEmpty()) return std::nullopt;
    // Skips the root and the slash after it: with root "/d", "/d/x" is cut at 3 and leaves "x".
    QString rest = path.mid(bestRoot == "/" ? 1 : bestRoot.size() + 1);
    if (path == bestRoot) rest.clear();
    rest.replace('/', '\\');
    return QString(best) + ":\\" + rest;
}

// ------------------------------------------------------------------ Programs

QString ProgramsFolderFor(const QStringList& categories) {
    static const std::pair<const char*, const char*> kMain[] = {
        {"AudioVideo", "Multimedia"}, {"Audio", "Multimedia"},  {"Video", "Multimedia"},
        {"Development", "Development"}, {"Education", "Education"}, {"Game", "Games"},
        {"Graphics", "Graphics"},     {"Network", "Internet"},     {"Office", "Office"},
        {"Science", "Science"},       {"Settings", "Settings"},    {"System", "System"},
        {"Utility", "Accessories"},
    };
    // The order of the entry's categories decides, not the table's: "GTK", "Office", "Network"
    // gives "Office", as "GTK" is not in the table.
    for (const QString& c : categories)
        for (const auto& [category, folder] : kMain)
            if (c == QLatin1String(category)) return QLatin1String(folder);
    return QStringLiteral("Other");
}

namespace {

const char kManifest[] = ".zembrel-links";

// Makes a name usable as a single path component: a slash would point into another folder ("A/B"
// becomes "A-B"), and "." or ".." would name a folder.
QString LinkName(const QString& name) {
    QString n = name.trimmed();
    n.replace('/', '-');
    n.replace(QChar(0), ' ');
    if (n.isEmpty() || n == "." || n == "..") n = QStringLiteral("Program");
    return n;
}

}  // namespace

// ours is what earlier runs made, made is what this run keeps. Whatever is in ours but not in made
// is removed at the end, and made becomes the next manifest.
void RefreshProgramsFolder(const QString& programs, const std::vector<MenuEntry>& entries) {
    if (!QFileInfo(programs).isDir()) return;
    const QString manifestPath = programs + '/' + kManifest;
    QSet<QString> ours;  // relative paths: "Internet/Web.desktop", "Internet/"
    {
        QFile f(manifestPath);
        // Without a readable manifest ours stays empty, and everything already there counts as the
        // user's.
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty()) ours.insert(QString::fromUtf8(line));
    }
    QSet<QString> made;
    for (const MenuEntry& e : entries) {
        if (e.desktopFile.isEmpty()) continue;
        const QString folder = e.folder.isEmpty() ? ProgramsFolderFor(e.categories) : LinkName(e.folder);
        const QString dir = programs + '/' + folder;
        if (!Exists(dir)) {
            QDir().mkpath(dir);
            // Only a folder created here is recorded; one that the user made is used but never
            // listed for removal.
            ours.insert(folder + '/');
        }
        if (ours.contains(folder + '/')) made.insert(folder + '/');
        const QString base = LinkName(e.name);
        // Same names in one folder get a number; a name the user owns is skipped.
        for (int n = 1; n < 100; ++n) {
            const QString file = (n == 1 ? base : base + " (" + QString::number(n) + ")") + ".desktop";
            const QString rel = folder + '/' + file;
            const QString path = programs + '/' + rel;
            // Taken by another entry in this run, so the next number is tried: "Web.desktop", then
            // "Web (2).desktop".
            if (made.contains(rel)) continue;
            const QFileInfo info(path);
            // Both must hold: a listed name that is now a regular file has been replaced and is
            // treated as the user's.
            if (info.isSymLink() && ours.contains(rel)) {
                if (info.symLinkTarget() != e.desktopFile) {
                    // QFile::link does not overwrite, so the old link has to go first.
                    QFile::remove(path);
                    QFile::link(e.desktopFile, path);
                }
            } else if (Exists(path)) {
                continue;  // the user's own
            } else if (!QFile::link(e.desktopFile, path)) {
                break;
            }
            made.insert(rel);
            break;
        }
    }
    // What was made before and is not wanted now goes; folders last.
    QStringList stale(ours.begin(), ours.end());
    // Files sort before folders, so that a folder's links are gone by the time rmdir tries it.
    std::sort(stale.begin(), stale.end(), [](const QString& a, const QString& b) {
        return a.endsWith('/') != b.endsWith('/') ? !a.endsWith('/') : a < b;
    });
    for (const QString& rel : stale) {
        if (made.contains(rel)) continue;
        const QString path = programs + '/' + rel;
        if (rel.endsWith('/')) {
            // rmdir refuses a folder with something in it. Listing it again lets a later run
            // remove it once it is empty.
            if (!QDir().rmdir(path) && Exists(path)) made.insert(rel);  // not empty: still ours
        } else if (QFileInfo(path).isSymLink()) {
            QFile::remove(path);
        }
    }
    QStringList lines(made.begin(), made.end());
    lines.sort();
    // Written beside the manifest and renamed over it, since rename replaces the old file in one
    // step.
    QFile f(manifestPath + ".new");
    if (f.open(QIODevice::WriteOnly)) {
        f.write((lines.join('\n') + '\n').toUtf8());
        f.close();
        ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(manifestPath).constData());
    }
}

}  // namespace zem
