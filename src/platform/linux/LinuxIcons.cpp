// GIO first: its headers use the name "signals", which Qt's keywords would
// take (the build sets QT_NO_KEYWORDS as well).
#include "platform/linux/GioHolders.h"

#include "platform/linux/LinuxIcons.h"

#include "platform/linux/Drives.h"
#include "platform/linux/NativeName.h"
#include "platform/linux/RecentListing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

namespace {

constexpr char kFolderType[] = "inode/directory";
constexpr char kExecutableType[] = "application/x-executable";
constexpr char kUnknownType[] = "application/octet-stream";

// The extension the type is looked up by: after the last dot, lower case;
// empty when the name has none (a leading dot alone is no extension).
QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1) return QString();
    return name.mid(dot + 1).toLower();
}

QString FileNameOf(const QString& native) {
    const qsizetype slash = native.lastIndexOf('/');
    return slash < 0 ? native : native.mid(slash + 1);
}

// At most kIconSize on its longer side, in the forms' (logical) pixels, with
// as many device pixels as the screens' scale can show and the picture has:
// a theme's pixmap comes at the scale already, a file's is shrunk to fit
// and keeps what it has up to that.
QPixmap Normalised(QPixmap pm) {
    constexpr int s = LinuxIcons::kIconSize;
    if (pm.isNull()) return pm;
    const QSizeF shown = pm.deviceIndependentSize();
    if (shown.width() <= s && shown.height() <= s) return pm;
    const int most = int(std::lround(s * std::max<qreal>(1, qApp ? qApp->devicePixelRatio() : 1)));
    if (pm.width() > most || pm.height() > most)
        pm = pm.scaled(most, most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pm.setDevicePixelRatio(qreal(std::max(pm.width(), pm.height())) / s);
    return pm;
}

}  // namespace

size_t qHash(const LinuxIcons::FileIdentity& id, size_t seed) {
    return qHashMulti(seed, quint64(id.device), quint64(id.inode), id.modifiedNs, id.size);
}

LinuxIcons::LinuxIcons(const DriveMap* drives, RecentListing* recent)
    : drives_(drives), recent_(recent) {
    fdIdle_.setSingleShot(true);
    QObject::connect(&fdIdle_, &QTimer::timeout, [this] { CloseFolderWhenIdle(); });
}

void LinuxIcons::CloseFolderWhenIdle() {
    if (folderFd_ < 0) return;
    const qint64 idle = fdUsed_.isValid() ? fdUsed_.elapsed() : kFolderKeptMs;
    if (idle < kFolderKeptMs) {
        fdIdle_.start(int(kFolderKeptMs - idle));
        return;
    }
    ::close(folderFd_);
    folderFd_ = -1;
}

LinuxIcons::~LinuxIcons() {
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool LinuxIcons::StatOf(const QString& native, struct stat* st) {
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0) {
        ++statusCalls_;
        return ::stat(EncodeNativeName(native).constData(), st) == 0;
    }
    // The files of one folder come one after the other: each is looked up
    // in the folder already open, one step, not along its whole path. The
    // folder is opened anew after a pause, so that one replaced is seen.
    const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(native).left(slash);
    if (folderFd_ < 0 || folder != fdFolder_ || !fdUsed_.isValid() || fdUsed_.elapsed() > kFolderKeptMs) {
        if (folderFd_ >= 0) ::close(folderFd_);
        fdFolder_ = folder.toString();
        folderFd_ = ::open(EncodeNativeName(fdFolder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ >= 0 && QCoreApplication::instance()) fdIdle_.start(int(kFolderKeptMs));
    }
    fdUsed_.start();
    if (folderFd_ < 0) return false;
    ++statusCalls_;
    return ::fstatat(folderFd_, EncodeNativeName(native.mid(slash + 1)).constData(), st, 0) == 0;
}

bool LinuxIcons::ExecutableIn(const QString& native) {
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0 || folderFd_ < 0) return ::access(EncodeNativeName(native).constData(), X_OK) == 0;
    return ::faccessat(folderFd_, EncodeNativeName(native.mid(slash + 1)).constData(), X_OK, 0) == 0;
}

void LinuxIcons::EnsureTheme() {
    if (themeChecked_) return;
    themeChecked_ = true;
    // Some platform plugins (the offscreen one) give no search paths of the
    // freedesktop icon themes: add the XDG data folders' icons.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + "/.icons"};
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        wanted << dir + "/icons";
    for (const QString& p : wanted)
        if (!paths.contains(p) && QFileInfo(p).isDir()) paths << p;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName("hicolor");
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor")) return;
    // No desktop environment named a theme: take Adwaita, else any installed one.
    QStringList themes;
    for (const QString& base : QIcon::themeSearchPaths()) {
        const QDir dir(base);
        if (QFileInfo::exists(dir.filePath("Adwaita/index.theme"))) {
            QIcon::setThemeName("Adwaita");
            return;
        }
        for (const QString& t : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (t != QLatin1String("hicolor") && QFileInfo::exists(dir.filePath(t + "/index.theme")))
                themes << t;
    }
    if (!themes.isEmpty()) QIcon::setThemeName(themes.first());
}

QPixmap LinuxIcons::ThemeIcon(const QStringList& names) {
    EnsureTheme();
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        ++themeLookups_;
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull()) continue;
        const QPixmap pm = Normalised(icon.pixmap(QSize(kIconSize, kIconSize)));
        if (!pm.isNull()) return pm;
    }
    return QPixmap();
}

QPixmap LinuxIcons::IconOfType(const QString& type) {
    auto it = iconByType_.constFind(type);
    if (it != iconByType_.constEnd()) return *it;
    QStringList names;
    const QMimeType mt = db_.mimeTypeForName(type);
    if (mt.isValid()) names << mt.iconName() << mt.genericIconName();
    if (type == QLatin1String(kFolderType)) names << "folder" << "inode-directory";
    if (type == QLatin1String(kExecutableType)) names << "application-x-executable";
    names << "application-x-generic" << "text-x-generic" << "unknown";
    names.removeDuplicates();
    const QPixmap pm = ThemeIcon(names);
    iconByType_.insert(type, pm);
    return pm;
}

QPixmap LinuxIcons::DesktopEntryIcon(const QString& nativePath, const struct stat& st) {
    // Read once per file as it is: the same file unchanged has the same icon.
    const FileIdentity id{st.st_dev, st.st_ino,
                          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
    auto known = iconByEntry_.constFind(id);
    if (known != iconByEntry_.constEnd()) return *known;
    if (iconByEntry_.size() >= kEntriesKept) iconByEntry_.clear();
    const QPixmap pm = ReadDesktopEntryIcon(nativePath);
    iconByEntry_.insert(id, pm);
    return pm;
}

QPixmap LinuxIcons::ApplicationIcon(const QString& instance, const QString& cls) {
    const QString key = instance + QChar(0) + cls;
    auto cached = iconByClass_.constFind(key);
    if (cached != iconByClass_.constEnd()) return *cached;
    QString file;
    QStringList ids{cls, instance, cls.toLower(), instance.toLower()};
    ids.removeAll(QString());
    ids.removeDuplicates();
    for (const QString& id : ids) {
        const gio::GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new((id + ".desktop").toUtf8().constData()));
        const char* f = info ? g_desktop_app_info_get_filename(info.get()) : nullptr;
        if (f) {
            file = DecodeNativeName(f);
            break;
        }
    }
    if (file.isEmpty() && !cls.isEmpty()) {
        const gio::GObjectList all(g_app_info_get_all());
        for (GList* l = all.get(); l && file.isEmpty(); l = l->next) {
            auto* app = static_cast<GAppInfo*>(l->data);
            if (!G_IS_DESKTOP_APP_INFO(app)) continue;
            const gio::GCharPtr wm(g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(app), "StartupWMClass"));
            const char* f = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
            if (wm && f && QString::fromUtf8(wm.get()).compare(cls, Qt::CaseInsensitive) == 0)
                file = DecodeNativeName(f);
        }
    }
    const QPixmap pm = file.isEmpty() ? QPixmap() : ReadDesktopEntryIcon(file);
    iconByClass_.insert(key, pm);
    return pm;
}

QPixmap LinuxIcons::ReadDesktopEntryIcon(const QString& nativePath) {
    ++entryReads_;
    gio::GObjectPtr<GDesktopAppInfo> info(
        g_desktop_app_info_new_from_filename(EncodeNativeName(nativePath).constData()));
    if (!info) return QPixmap();
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()));  // not ours to free
    if (!icon) return QPixmap();
    gio::GCharPtr key(g_icon_to_string(icon));
    const QString name = key ? QString::fromUtf8(key.get()) : QString();
    if (name.isEmpty()) return QPixmap();
    auto it = iconByName_.constFind(name);
    if (it != iconByName_.constEnd()) return *it;
    QPixmap pm;
    if (G_IS_THEMED_ICON(icon)) {
        QStringList names;
        const gchar* const* list = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; list && *list; ++list) names << QString::fromUtf8(*list);
        pm = ThemeIcon(names);
    } else if (G_IS_FILE_ICON(icon)) {
        GFile* file = g_file_icon_get_file(G_FILE_ICON(icon));  // not ours to free
        gio::GCharPtr path(file ? g_file_get_path(file) : nullptr);
        if (path) {
            QImageReader reader(QFile::decodeName(path.get()));
            const QSize size = reader.size();
            const int most = int(std::lround(kIconSize * std::max<qreal>(1, qApp->devicePixelRatio())));
            if (size.isValid() && (size.width() > most || size.height() > most))
                reader.setScaledSize(size.scaled(most, most, Qt::KeepAspectRatio));
            pm = Normalised(QPixmap::fromImageReader(&reader));
        }
    }
    iconByName_.insert(name, pm);
    return pm;
}

QString LinuxIcons::TypeOf(const QString& native) {
    struct stat st;
    if (!StatOf(native, &st)) return QString();  // follows links
    return TypeOf(native, st);
}

QString LinuxIcons::TypeByName(const QString& name) {
    const QString ext = ExtensionOf(name);
    if (ext.isEmpty()) return QString();
    auto it = typeByExtension_.constFind(ext);
    if (it == typeByExtension_.constEnd())
        it = typeByExtension_.insert(
            ext, db_.mimeTypeForFile(QLatin1String("x.") + ext, QMimeDatabase::MatchExtension).name());
    return *it == QLatin1String(kUnknownType) ? QString() : *it;
}

std::optional<bool> LinuxIcons::Listed(const QString& native) {
    if (!recent_) return std::nullopt;
    const qsizetype slash = native.lastIndexOf('/');
    if (slash <= 0 || !recent_->FreshFor(QStringView(native).left(slash))) return std::nullopt;
    if (listedGeneration_ != recent_->Generation()) {
        listedGeneration_ = recent_->Generation();
        listedAt_ = 0;
    }
    // The files are asked for in the listed order, perhaps only those of a
    // pattern: the next one is found a few steps ahead at most.
    const quint64 name = RecentListing::Hash(QStringView(native).mid(slash + 1));
    const std::size_t count = recent_->Count();
    for (std::size_t i = listedAt_, tries = 0; i < count && tries < 64; ++i, ++tries) {
        if (recent_->Name(i) == name) {
            listedAt_ = i + 1;
            const bool present = recent_->Present(i);
            if (listedAt_ == count) recent_->Forget();
            return present;
        }
    }
    return std::nullopt;
}

QString LinuxIcons::TypeOf(const QString& native, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return QLatin1String(kFolderType);
    const QString name = FileNameOf(native);
    const QString ext = ExtensionOf(name);
    QString type = TypeByName(name);
    if (type.isEmpty()) {
        if (S_ISREG(st.st_mode) && ExecutableIn(native)) return QLatin1String(kExecutableType);
        if (ext.isEmpty()) {
            // The name says nothing: the content decides.
            type = db_.mimeTypeForFile(native, QMimeDatabase::MatchContent).name();
        }
    }
    return type.isEmpty() ? QLatin1String(kUnknownType) : type;
}

std::optional<QString> LinuxIcons::NativeOf(const QString& path, bool exact) {
    if (!LooksLikeDrivePath(path)) return path;
    if (!drives_) return std::nullopt;
    // The files of one folder come one after the other: its translation is
    // kept, and a name is joined to it as the file list spelled it.
    const qsizetype cut = path.lastIndexOf('\\');
    if (!exact && cut > 0 && cut < path.size() - 1) {
        const QString folder = path.left(cut);
        // Kept while lookups follow each other closely (one build), so that
        // a drive link changed meanwhile is seen at the next one.
        if (folder != folderWindows_ || !folderUsed_.isValid() || folderUsed_.elapsed() > 1000) {
            const auto native = drives_->ToNative(folder);
            if (!native) return std::nullopt;
            folderWindows_ = folder;
            folderNative_ = *native;
        }
        folderUsed_.start();
        return folderNative_ + '/' + path.mid(cut + 1);
    }
    return drives_->ToNative(path);
}

QPixmap LinuxIcons::AssociatedIcon(const QString& path) {
    auto native = NativeOf(path, false);
    if (!native) return QPixmap();
    const bool entry = native->endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
    if (const std::optional<bool> listed = Listed(*native); listed && !entry) {
        // Just listed as a file: there (or a link whose target is gone), of
        // the type its name gives; only a name that says nothing is looked at.
        if (!*listed) return QPixmap();
        const QString type = TypeByName(FileNameOf(*native));
        if (!type.isEmpty()) return IconOfType(type);
    }
    struct stat st;
    bool found = StatOf(*native, &st);
    if (!found && LooksLikeDrivePath(path)) {
        // Spelled otherwise on disk: the whole path through the drive map.
        native = NativeOf(path, true);
        if (!native) return QPixmap();
        found = StatOf(*native, &st);
    }
    if (!found) return QPixmap();
    const QString type = TypeOf(*native, st);
    if (entry && !S_ISDIR(st.st_mode)) {
        const QPixmap own = DesktopEntryIcon(*native, st);
        if (!own.isNull()) return own;
    }
    return IconOfType(type);
}

}  // namespace zem
