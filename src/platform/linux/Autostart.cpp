/*
 * Starts the session's desktop entries in two stages. The shell's stage checks a property on the X
 * root window, sets it and starts a child process with --autostart. The helper's stage collects
 * the folders, merges their files by name, reads each file and launches what passes
 * ShouldAutostart. The helper's stage does not look at the property, so every call of RunAutostart
 * launches the entries again.
 */
#include "platform/linux/GioHolders.h"  // GIO before Qt

#include "platform/linux/Autostart.h"

#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace zem {

namespace {

// "Zembrel:GNOME" gives two names; an unset variable gives an empty list.
QStringList Desktops() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts);
}

// A bare name is searched for in PATH; an absolute one must be an executable file itself, though a
// link to one passes.
bool ProgramExists(const QString& name) {
    if (name.startsWith('/')) {
        const QFileInfo f(name);
        return f.isFile() && f.isExecutable();
    }
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The keys that decide, read with GLib's key file parser; nothing for a
// file that is no desktop entry.
std::optional<AutostartEntry> ReadEntry(const QString& path) {
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> kf(g_key_file_new(), &g_key_file_free);
    if (!g_key_file_load_from_file(kf.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   nullptr))
        return std::nullopt;
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    if (!g_key_file_has_group(kf.get(), group)) return std::nullopt;
    // A missing key gives an empty string, so an entry without Type does not count as an
    // application.
    auto text = [&](const char* key) {
        gio::GCharPtr v(g_key_file_get_string(kf.get(), group, key, nullptr));
        return v ? QString::fromUtf8(v.get()) : QString();
    };
    // A missing key leaves v null and the list empty, which ShouldAutostart takes as no
    // restriction.
    auto list = [&](const char* key) {
        QStringList out;
        gsize n = 0;
        gio::GStrvPtr v(g_key_file_get_string_list(kf.get(), group, key, &n, nullptr));
        for (gsize i = 0; v && i < n; ++i) out << QString::fromUtf8(v.get()[i]);
        return out;
    };
    AutostartEntry e;
    e.application = text("Type") == QLatin1String("Application");
    // False when the key is missing or is no boolean: GLib reports both as FALSE.
    e.hidden = g_key_file_get_boolean(kf.get(), group, "Hidden", nullptr);
    e.onlyShowIn = list("OnlyShowIn");
    e.notShowIn = list("NotShowIn");
    e.tryExec = text("TryExec");
    return e;
}

}  // namespace

// Reads nothing from the system itself: the desktops and the program test come from the caller.
// With no desktops, an entry that has OnlyShowIn stays out, while NotShowIn blocks nothing. The
// names are compared case-sensitively.
bool ShouldAutostart(const AutostartEntry& entry, const QStringList& desktops,
                     const std::function<bool(const QString&)>& programExists) {
    if (!entry.application || entry.hidden) return false;
    auto anyIn = [&](const QStringList& names) {
        for (const QString& d : desktops)
            if (names.contains(d)) return true;
        return false;
    };
    if (!entry.onlyShowIn.isEmpty() && !anyIn(entry.onlyShowIn)) return false;
    if (anyIn(entry.notShowIn)) return false;
    // Without a programExists function, an entry that names a TryExec program does not start.
    if (!entry.tryExec.isEmpty() && !(programExists && programExists(entry.tryExec))) return false;
    return true;
}

QStringList AutostartFolders() {
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path counts as unset, here and in the loop over XDG_CONFIG_DIRS below.
    if (home.isEmpty() || !home.startsWith('/')) home = QDir::homePath() + "/.config";
    QStringList out{home + "/autostart"};
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(':', Qt::SkipEmptyParts);
    if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
    for (const QString& d : dirs)
        if (d.startsWith('/')) out << d + "/autostart";
    return out;
}

QStringList AutostartFiles(const QStringList& folders) {
    std::map<QString, QString> byName;  // sorted by file name
    for (const QString& folder : folders) {
        // Unreadable files are left out here, so they don't hide a readable file of the same name
        // in a later folder.
        const QStringList names = QDir(folder).entryList({"*.desktop"}, QDir::Files | QDir::Readable);
        for (const QString& n : names) byName.emplace(n, folder + "/" + n);  // the first stays
    }
    QStringList out;
    for (const auto& [name, path] : byName) out << path;
    return out;
}

int RunAutostart() {
    const QStringList desktops = Desktops();
    int failed = 0;
    for (const QString& path : AutostartFiles(AutostartFolders())) {
        const std::optional<AutostartEntry> entry = ReadEntry(path);
        // Hidden is tested only now, after the merge by name; dropping hidden files earlier would
        // let the system's copy through.
        if (!entry || !ShouldAutostart(*entry, desktops, ProgramExists)) continue;
        gio::GObjectPtr<GDesktopAppInfo> info(
            g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        gio::GErrorPtr error;
        gio::GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
        // One entry that fails is reported and counted, and the loop goes on with the rest.
        if (!info || !g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(),
                                        gio::OutError(error))) {
            std::fprintf(stderr, "zembrel: cannot start the autostart entry %s: %s\n",
                         qPrintable(path), error ? error->message : "not a usable desktop entry");
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

// The mark is set before the helper starts, so a helper that fails to start is not tried again on
// this display.
void AutostartOncePerSession(X11Session& x, const QString& program) {
    if (!x.Available() || !Desktops().contains(QLatin1String("Zembrel"))) return;
    xcb_connection_t* c = x.Connection();
    const xcb_atom_t markAtom = x.Atom("_ZEMBREL_AUTOSTARTED");
    if (markAtom == XCB_ATOM_NONE) return;
    auto mark = xcbutil::MakeReply(
        xcb_get_property_reply(c, xcbutil::AskProperty(c, x.Root(), markAtom, 1), nullptr));
    // The server answers with type None when the property does not exist; any other type means the
    // mark is there.
    if (!mark || mark->type != XCB_ATOM_NONE) return;  // started in this session already
    // One shell runs per display, so nothing comes between the look and the mark.
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.Root(), markAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // XCB buffers requests, so the mark has to be pushed out to reach the server now.
    x.Flush();
    auto* p = new QProcess;
    // The helper's messages about failed entries come out on the shell's own stderr.
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    // finished is not emitted for a process that never started, so that case needs its own
    // deletion. A crash emits both signals and is left to finished.
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) p->deleteLater();
    });
    p->start(program, {QStringLiteral("--autostart")});
}

}  // namespace zem
