// GIO first: its headers must not meet Qt's keywords (QT_NO_KEYWORDS is set).
#include "platform/linux/GioHolders.h"


#include "platform/linux/LinuxLauncher.h"

#include "platform/Errors.h"
#include "platform/linux/NativeName.h"
#include "platform/linux/Spawn.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace zem {

namespace {

// ShellExecute's results.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadFormat = 11;
constexpr int kNoAssociation = 31;
constexpr int kOpened = 42;  // any value above 32 means success

using gio::GCharPtr;
using gio::GErrorPtr;
using gio::GObjectList;
using gio::GObjectPtr;
using gio::GStringList;
using gio::GVariantPtr;
using gio::OutError;

QString Message(const GErrorPtr& err) { return err ? QString::fromUtf8(err->message) : QString(); }

// The started program's set-up between fork and exec, the same as
// SpawnDetached's (see PrepareChild).
struct ChildSetup {
    QByteArray dir;  // empty: keep the folder GIO chose (the entry's Path=, else ours)
};

void SetUpChild(gpointer data) {
    const auto* setup = static_cast<const ChildSetup*>(data);
    // A folder that cannot be entered leaves the launch in the inherited one.
    PrepareChild(setup->dir.isEmpty() ? nullptr : setup->dir.constData());
}

// One line on stderr for every launch that fails: the handlers that start
// programs show nothing, so this is where the user can find out why.
void LogFailure(const char* verb, const QString& what, const QString& why) {
    constexpr qsizetype kShown = 300;  // a pasted command line may be very long
    QString shown = what.size() > kShown
                        ? what.left(kShown) + QString("... (%1 characters)").arg(what.size())
                        : what;
    shown.replace(QChar(0), QLatin1String("\\0"));  // a NUL would end the line early
    std::fprintf(stderr, "zembrel: cannot %s \"%s\": %s\n", verb, shown.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
}

void OnPid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }

struct AppLaunch {
    bool ok = false;
    pid_t pid = 0;  // 0 when the application was started without a process of ours (D-Bus)
    int spawnError = -1;  // GSpawnError code, -1 when not a spawn error
    QString message;
};

// The environment's PATH without its relative entries ("", ".", "bin"):
// a program is never looked for in whatever folder is current.
QByteArray AbsolutePath() {
    QByteArrayList keep;
    for (const QByteArray& dir : qgetenv("PATH").split(':'))
        if (dir.startsWith('/')) keep << dir;
    return keep.join(':');
}

// Whether an entry's program can be started, checked before the launch:
// GIO's launch helper reports a program it cannot exec as started, so only
// what is found here is ever launched. An absolute path must be an
// executable file; a bare name must be one on the absolute entries of PATH
// (GIO itself would also look in relative ones). A relative path
// ("./prog", "bin/prog") would name a file in whatever folder the program
// starts in: it names no program, as a missing one does. Empty when the
// program is there, else why not.
QString ProgramMissing(const char* exe, const QByteArray& path) {
    if (!exe || !*exe) return QStringLiteral("the entry names no program");
    const QString name = QFile::decodeName(exe);
    if (exe[0] == '/') return IsExecutableFile(name) ? QString() : "program not found: " + name;
    if (std::strchr(exe, '/'))
        return "program not found: " + name + " (a relative path names no program)";
    for (const QByteArray& dir : path.split(':'))
        if (!dir.isEmpty() && IsExecutableFile(QFile::decodeName(dir + '/' + exe))) return QString();
    return "program not found: " + name;
}

QString ProgramMissing(GDesktopAppInfo* info, const QByteArray& path) {
    return ProgramMissing(g_app_info_get_executable(G_APP_INFO(info)), path);
}

// Why GIO refused to read a desktop entry: GIO itself refuses an entry
// whose program it cannot find, so that program is named when it is the
// reason; else the entry is no valid one.
QString EntryProblem(const QByteArray& file) {
    using KeyFilePtr = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;
    const KeyFilePtr keys(g_key_file_new(), &g_key_file_free);
    if (g_key_file_load_from_file(keys.get(), file.constData(), G_KEY_FILE_NONE, nullptr)) {
        const GCharPtr exec(g_key_file_get_string(keys.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                  G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec.get(), nullptr, &argv, nullptr)) {
            const gio::GStrvPtr words(argv);
            const QString missing = ProgramMissing(words.get()[0], AbsolutePath());
            if (!missing.isEmpty()) return missing;
        }
    }
    return QStringLiteral("not a valid desktop entry");
}

// Launches a desktop entry with files or URIs. workDir: the started
// program's working folder unless the entry names its own (Path=); empty
// for the inherited one. GIO double-forks, so the program is never a zombie
// of ours, and closes every descriptor but 0 to 2. The program is searched
// for on the absolute entries of PATH only, and runs with that PATH.
AppLaunch LaunchApp(GDesktopAppInfo* info, const QStringList& items, const QString& workDir) {
    AppLaunch out;
    const QByteArray searchPath = AbsolutePath();
    if (const QString missing = ProgramMissing(info, searchPath); !missing.isEmpty()) {
        out.spawnError = G_SPAWN_ERROR_NOENT;
        out.message = missing;
        return out;
    }
    GStringList uris;
    for (const QString& item : items) {
        const GObjectPtr<GFile> f(g_file_new_for_commandline_arg(EncodeNativeName(item).constData()));
        gio::Append(uris, g_file_get_uri(f.get()));
    }
    ChildSetup setup;
    const GCharPtr ownPath(g_desktop_app_info_get_string(info, "Path"));
    if (!ownPath || !*ownPath) setup.dir = QFile::encodeName(workDir);
    const GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    g_app_launch_context_setenv(context.get(), "PATH", searchPath.constData());
    GErrorPtr err;
    out.ok = g_desktop_app_info_launch_uris_as_manager(
        info, uris.get(), context.get(),
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_SEARCH_PATH_FROM_ENVP), SetUpChild, &setup,
        OnPid, &out.pid, OutError(err));
    if (!out.ok && err && err->domain == G_SPAWN_ERROR) out.spawnError = err->code;
    out.message = Message(err);
    return out;
}

QString ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

// logind: power off when the user may (it may ask for authentication).
void LogindPowerOff() {
    GErrorPtr err;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, OutError(err)));
    if (!bus) throw Error(errFileNotFound, "Cannot power off: " + Message(err));
    const char* kName = "org.freedesktop.login1";
    const char* kPath = "/org/freedesktop/login1";
    const char* kIface = "org.freedesktop.login1.Manager";
    const GVariantPtr can(g_dbus_connection_call_sync(bus.get(), kName, kPath, kIface, "CanPowerOff",
                                                      nullptr, G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
                                                      OutError(err)));
    QString answer;
    if (can) {
        const gchar* s = nullptr;
        g_variant_get(can.get(), "(&s)", &s);
        answer = QString::fromUtf8(s);
    }
    if (answer != "yes" && answer != "challenge") {
        const QString why = err ? Message(err) : "not allowed (" + answer + ")";
        throw Error(errFileNotFound, "Cannot power off: " + why);
    }
    g_dbus_connection_call(bus.get(), kName, kPath, kIface, "PowerOff", g_variant_new("(b)", TRUE),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // The caller may end the program right after this: the request must be out.
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

}  // namespace

QString LinuxLauncher::GioDefaultApp(const QString& contentType) {
    const GObjectPtr<GAppInfo> app(
        g_app_info_get_default_for_type(contentType.toUtf8().constData(), FALSE));
    if (!app) return QString();
    const char* id = g_app_info_get_id(app.get());
    return id ? QString::fromUtf8(id) : QString();
}

std::vector<MenuEntry> LinuxLauncher::InstalledApplications() {
    std::vector<MenuEntry> out;
    const GObjectList all(g_app_info_get_all());
    for (GList* l = all.get(); l; l = l->next) {
        auto* app = static_cast<GAppInfo*>(l->data);
        if (!G_IS_DESKTOP_APP_INFO(app) || !g_app_info_should_show(app)) continue;
        const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
        if (!file) continue;
        MenuEntry e;
        e.name = QString::fromUtf8(g_app_info_get_name(app));
        e.desktopFile = QFile::decodeName(file);
        const char* cats = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
        if (cats) e.categories = QString::fromUtf8(cats).split(';', Qt::SkipEmptyParts);
        out.push_back(std::move(e));
    }
    return out;
}

LinuxLauncher::LinuxLauncher(Registry* registry, Options options)
    : options_(std::move(options)),
      registry_(registry),
      drives_(options_.driveBase.isEmpty()
                  ? DriveMap::EnsureDefaults()
                  : DriveMap::EnsureDefaults(options_.driveBase, options_.desktopDir,
                                             options_.trashFiles)),
      resolver_(LaunchEnvironment{
          registry, &drives_,
          options_.path.isEmpty() ? QString::fromLocal8Bit(qgetenv("PATH")) : options_.path,
          options_.hivePath,
          options_.defaultApp ? options_.defaultApp : &LinuxLauncher::GioDefaultApp}),
      styler_(options_.session, options_.styleWatchMs) {
    if (!options_.powerOff) options_.powerOff = &LogindPowerOff;
    if (options_.openFolder.isEmpty()) options_.openFolder = ExecutableFolder();
    if (options_.refreshStartMenu) {
        const QString base = options_.driveBase.isEmpty() ? DriveMap::DefaultBase() : options_.driveBase;
        RefreshProgramsFolder(base + "/drive_c/WINDOWS/Start Menu/Programs", InstalledApplications());
    }
}

std::int64_t LinuxLauncher::RunCommandLine(const QString& commandLine, int style) {
    try {
        return Start(commandLine, style);
    } catch (const LaunchFailure& f) {
        LogFailure("start", commandLine, f.Reason());
        throw;
    } catch (const Error& e) {
        LogFailure("start", commandLine, e.Description());
        throw;
    }
}

std::int64_t LinuxLauncher::Start(const QString& commandLine, int style) {
    const LaunchPlan plan = resolver_.Resolve(commandLine);
    pid_t pid = 0;
    switch (plan.kind) {
    case LaunchPlan::Kind::Program: {
        const SpawnResult r = SpawnDetached(plan.program, plan.args);
        if (r.pid <= 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(r.error));
            throw LaunchFailure("Cannot start " + plan.program + ": " + why, plan.program + ": " + why);
        }
        pid = r.pid;
        break;
    }
    case LaunchPlan::Kind::DefaultApp: {
        const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new(plan.appId.toUtf8().constData()));
        if (!info)
            throw LaunchFailure("File not found: " + plan.appId,
                                "no application for " + plan.contentType + " (" + plan.appId +
                                    " is not installed)");
        const AppLaunch r = LaunchApp(info.get(), plan.args, QString());
        if (!r.ok)
            throw LaunchFailure("Cannot start " + plan.appId + ": " + r.message,
                                plan.appId + ": " + r.message);
        pid = r.pid;
        break;
    }
    case LaunchPlan::Kind::PowerOff:
        options_.powerOff();
        return 0;
    }
    styler_.Watch(pid, style);
    return pid;
}

qsizetype LinuxLauncher::CommandLineLimit() {
    qsizetype environment = 0;
    for (char** e = environ; e && *e; ++e)
        environment += qsizetype(std::strlen(*e) + 1 + sizeof(char*));
    return CommandLineRoom(::sysconf(_SC_ARG_MAX), environment);
}

QStringList LinuxLauncher::ProgramNames() {
    QStringList names;
    // The programs on the absolute entries of PATH.
    const QString path = options_.path.isEmpty() ? QString::fromLocal8Bit(qgetenv("PATH")) : options_.path;
    for (const QString& dir : path.split(':', Qt::SkipEmptyParts)) {
        if (!dir.startsWith('/')) continue;
        for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Executable))
            names << f.fileName();
    }
    // The App Paths keys.
    if (registry_) {
        HKEY key = 0;
        if (registry_->OpenKey(HKEY_LOCAL_MACHINE, kAppPathsKey, &key) ==
            ERROR_SUCCESS) {
            names << registry_->SubKeyNames(key);
            registry_->CloseKey(key);
        }
    }
    // The commands of the installed applications.
    const GObjectList all(g_app_info_get_all());
    for (GList* l = all.get(); l; l = l->next) {
        auto* app = static_cast<GAppInfo*>(l->data);
        if (!g_app_info_should_show(app)) continue;
        const char* exe = g_app_info_get_executable(app);
        if (exe && *exe) names << QFileInfo(QFile::decodeName(exe)).fileName();
    }
    names.removeDuplicates();
    return names;
}

int LinuxLauncher::OpenWithAssociation(std::uintptr_t owner, const QString& file) {
    QString why;
    const int result = Open(file, &why);
    if (result <= 32) {
        if (why.isEmpty()) {
            switch (result) {
            case kFileNotFound: why = QStringLiteral("not found"); break;
            case kPathNotFound: why = QStringLiteral("folder not found"); break;
            case kAccessDenied: why = QStringLiteral("access denied"); break;
            case kNoAssociation: why = QStringLiteral("no application for this type"); break;
            default: why = QStringLiteral("cannot be started"); break;
            }
        }
        LogFailure("open", file, why);
    }
    (void)owner;
    return result;
}

int LinuxLauncher::Open(const QString& file, QString* why) {
    if (file.isEmpty()) return kFileNotFound;
    // A URL opens with the default application for its scheme.
    static const QRegularExpression url("^([A-Za-z][A-Za-z0-9+.-]*)://\\S+$");
    if (const auto m = url.match(file); m.hasMatch() && !LooksLikeDrivePath(file)) {
        const QByteArray scheme = m.captured(1).toLower().toUtf8();
        const GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.constData()));
        if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) {
            *why = "no application for " + QString::fromUtf8(scheme) + " addresses";
            return kNoAssociation;
        }
        const AppLaunch r = LaunchApp(G_DESKTOP_APP_INFO(app.get()), {file}, options_.openFolder);
        if (r.ok) return kOpened;
        *why = r.message;
        return r.spawnError == G_SPAWN_ERROR_NOENT ? kNoAssociation : kBadFormat;
    }
    std::optional<QString> native;
    if (file.startsWith('/') || LooksLikeDrivePath(file)) {
        native = drives_.ToNative(file);
    } else {
        QString rel = file;
        rel.replace('\\', '/');
        native = QDir::cleanPath(QDir::current().absoluteFilePath(rel));
    }
    if (!native) return kPathNotFound;
    const QByteArray path = EncodeNativeName(*native);  // the name's bytes on disk
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        if (errno == EACCES) return kAccessDenied;
        return QFileInfo(QFileInfo(*native).absolutePath()).isDir() ? kFileNotFound : kPathNotFound;
    }
    const QString workDir = options_.openFolder;

    // A desktop entry launches its application.
    if (S_ISREG(st.st_mode) && native->endsWith(".desktop", Qt::CaseInsensitive)) {
        const GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.constData()));
        if (!info) {
            *why = EntryProblem(path);
            return kNoAssociation;
        }
        const AppLaunch r = LaunchApp(info.get(), {}, workDir);
        if (r.ok) return kOpened;
        *why = r.message;
        // A program that is not there fails alike, however GIO came to it.
        return r.spawnError == G_SPAWN_ERROR_NOENT ? kNoAssociation : kBadFormat;
    }
    // An executable file runs; one the system cannot execute (a text file
    // with the executable bit) opens as a document instead.
    if (S_ISREG(st.st_mode) && ::access(path.constData(), X_OK) == 0) {
        const SpawnResult r = SpawnDetached(*native, {}, workDir);
        if (r.pid > 0) return kOpened;
        *why = QString::fromLocal8Bit(std::strerror(r.error));
        if (r.error == EACCES || r.error == EPERM) return kAccessDenied;
        if (r.error != ENOEXEC) return kBadFormat;
    }
    // Any other file: the default application for its content type.
    const GObjectPtr<GFile> gfile(g_file_new_for_path(path.constData()));
    const GObjectPtr<GFileInfo> fi(g_file_query_info(gfile.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                     G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!fi) return kAccessDenied;
    const char* type = g_file_info_get_content_type(fi.get());
    const GObjectPtr<GAppInfo> app(type ? g_app_info_get_default_for_type(type, FALSE) : nullptr);
    if (!app) {
        *why = "no application for " + QString::fromUtf8(type ? type : "this type");
        return kNoAssociation;
    }
    if (G_IS_DESKTOP_APP_INFO(app.get())) {
        const AppLaunch r = LaunchApp(G_DESKTOP_APP_INFO(app.get()), {*native}, workDir);
        if (r.ok) return kOpened;
        *why = r.message;
        if (r.spawnError == G_SPAWN_ERROR_NOENT) return kNoAssociation;
        if (r.spawnError == G_SPAWN_ERROR_ACCES || r.spawnError == G_SPAWN_ERROR_PERM)
            return kAccessDenied;
        return kBadFormat;
    }
    GObjectList files;
    gio::Append(files, g_file_new_for_path(path.constData()));
    GErrorPtr err;
    if (g_app_info_launch(app.get(), files.get(), nullptr, OutError(err))) return kOpened;
    *why = Message(err);
    return kBadFormat;
}

}  // namespace zem
