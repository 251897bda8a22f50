/*
 * Turns notices of changed folders into runs of a refresh callback, one at a time. A notice goes
 * through Changed, which restarts the settle timer, to Settled, which renews the watches with Arm
 * and decides whether Run is called. Arm rebuilds missing_ and parents_, which tell a change of
 * the desktop entries from noise in a parent folder. The free function at the end is the other
 * side: the work of listing the applications and bringing the Programs folder up to date.
 */
#include "platform/linux/ProgramsWatch.h"

#include "platform/linux/Drives.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/SystemMenu.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>

#include <unistd.h>

namespace zem {

ProgramsWatch::ProgramsWatch(QStringList applicationFolders, Refresh refresh, int firstDelayMs,
                             int settleMs)
    : folders_(std::move(applicationFolders)), refresh_(std::move(refresh)) {
    // Changed starts this timer again at each notice, so it fires once settleMs has passed without
    // a further one.
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { Settled(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& path) { Changed(path); });
    // Nothing of this on the way to the first paint of the bar.
    QTimer::singleShot(firstDelayMs, this, [this] {
        // The watches are set before the first refresh, so a change made while that refresh runs
        // is still noticed.
        Arm();
        Run();
    });
}

QStringList ProgramsWatch::ApplicationFolders() {
    QStringList out;
    auto add = [&out](const QString& dataDir) {
        if (!dataDir.startsWith('/')) return;  // relative entries are ignored
        const QString folder = QDir::cleanPath(dataDir + "/applications");
        // The first mention keeps its place: "/usr/share/:/usr/share" gives
        // "/usr/share/applications" twice after cleanPath, and one is kept.
        if (!out.contains(folder)) out << folder;
    };
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    add(home.startsWith('/') ? home : QDir::homePath() + "/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(':', Qt::SkipEmptyParts)) add(d);
    return out;
}

ProgramsWatch::Refresh ProgramsWatch::HelperProcess(const QString& program, const QStringList& args) {
    return [program, args](std::function<void()> done) {
        // Has no parent, so the helper may outlive the watch; it deletes itself in whichever
        // handler below ends it.
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        QObject::connect(p, &QProcess::finished, p, [p, done] {
            p->deleteLater();
            done();
        });
        // A program that cannot be started emits no finished; without this, done would not be
        // called and running_ would block later refreshes.
        QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;  // finished follows the others
            p->deleteLater();
            done();
        });
        p->start(program, args);
    };
}

QStringList ProgramsWatch::Watched() const { return watcher_.directories(); }

void ProgramsWatch::Arm() {
    QSet<QString> want;
    missing_.clear();
    parents_.clear();
    for (const QString& folder : folders_) {
        if (QFileInfo(folder).isDir()) {
            want.insert(folder);
            // Desktop entries in subfolders count too (their ids get a prefix).
            QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) want.insert(it.next());
            continue;
        }
        missing_.insert(folder);
        QString up = folder;
        // Climbs to the nearest existing folder: for /home/u/.local/share/applications with only
        // /home/u/.local there, it stops at /home/u/.local. The root ends the climb at the latest.
        do {
            up = QFileInfo(up).absolutePath();
        } while (up != "/" && !QFileInfo(up).isDir());
        want.insert(up);
        parents_.insert(up);
    }
    // Only the difference is applied, so a folder that stays wanted keeps its watch without a gap.
    const QStringList now = watcher_.directories();
    for (const QString& d : now)
        if (!want.contains(d)) watcher_.removePath(d);
    QStringList add;
    for (const QString& d : want)
        if (!now.contains(d)) add << d;
    if (!add.isEmpty()) watcher_.addPaths(add);
}

void ProgramsWatch::Changed(const QString& path) {
    // A parent of a missing folder changes for many reasons of its own; only
    // the folder's appearance there matters.
    if (!parents_.contains(path)) contentChanged_ = true;
    // Started for a parent too: Settled has to look whether the missing folder has appeared.
    settle_.start();
}

void ProgramsWatch::Settled() {
    // Arm overwrites missing_, so the old set is kept to compare with. Arm runs even if no refresh
    // follows, because the nearest existing parent may now lie deeper.
    const QSet<QString> wasMissing = missing_;
    Arm();
    bool appeared = false;
    for (const QString& f : wasMissing) appeared = appeared || !missing_.contains(f);
    if (!contentChanged_ && !appeared) return;
    contentChanged_ = false;
    Run();
}

void ProgramsWatch::Run() {
    if (running_) {
        // Several requests during one refresh fold into a single further run.
        again_ = true;
        return;
    }
    running_ = true;
    ++runs_;
    // The refresh may end after this object is gone, so its callback holds a guarded pointer.
    QPointer<ProgramsWatch> self(this);
    refresh_([self] {
        if (!self) return;
        // Cleared before the call to Run below, which would otherwise just set again_ once more.
        self->running_ = false;
        if (self->again_) {
            self->again_ = false;
            self->Run();
        }
    });
}

int RefreshInstalledPrograms() {
    // Background work: the user's programs come first.
    if (::nice(10) == -1) {
        // Runs at the usual priority then.
    }
    // Laid out by the system's menu where it has one, else by the category table.
    std::optional<std::vector<MenuEntry>> entries = SystemMenuApplications();
    // Only the lack of a system menu leads here; a menu with an empty list is taken as it is.
    if (!entries) entries = LinuxLauncher::InstalledApplications();
    RefreshProgramsFolder(DriveMap::DefaultBase() + "/drive_c/WINDOWS/Start Menu/Programs", *entries);
    return 0;
}

}  // namespace zem
