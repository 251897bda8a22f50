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
// Icons are looked up once per content type, the type once per lower-cased
// extension, and a desktop entry's icon once per icon name, so a folder of
// many files of few types asks the theme a few times only; every file of one
// type gets a copy of one shared pixmap. When no desktop environment sets an
// icon theme, Adwaita (or the first installed theme) is used.
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMimeDatabase>
#include <QPixmap>
#include <functional>
#include <optional>

namespace zem {

class DriveMap;

class LinuxIcons : public FileIcons {
public:
    // drives: translates Windows paths (C:\...); native paths pass as given.
    explicit LinuxIcons(const DriveMap* drives);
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

private:
    QPixmap IconOfType(const QString& type);
    QPixmap ThemeIcon(const QStringList& names);
    QPixmap DesktopEntryIcon(const QString& nativePath);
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
    QString folderWindows_, folderNative_;
    QElapsedTimer folderUsed_;
    int themeLookups_ = 0;
    bool themeChecked_ = false;
};

}  // namespace zem
