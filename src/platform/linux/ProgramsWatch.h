// Keeps drive C's Programs folder up to date with the installed
// applications while the shell runs, without listing them in the shell.
//
// The listing (GIO reads every desktop entry) and the links are the work of
// a short-lived helper process, this program run with --refresh-programs:
// once shortly after start, when the bar is up, and again each time a folder
// of desktop entries changes. The shell itself only watches those folders
// (inotify, through QFileSystemWatcher): it holds no GIO state and no thread
// for this, and sleeps while nothing changes. A folder that does not exist
// yet is watched through its nearest existing parent, so that its creation
// is seen too (other changes there bring no refresh). Changes are gathered for settleMs before a refresh starts (a
// package install touches many files); a change during a refresh brings one
// more refresh after it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zem {

class ProgramsWatch : public QObject {
public:
    // Starts one refresh; calls done (on the UI thread) when it has ended.
    using Refresh = std::function<void(std::function<void()> done)>;

    ProgramsWatch(QStringList applicationFolders, Refresh refresh, int firstDelayMs = 500,
                  int settleMs = 1000);

    // The folders of desktop entries: $XDG_DATA_HOME/applications, then
    // <dir>/applications for each folder of $XDG_DATA_DIRS (defaults as the
    // XDG base directory rules give them).
    static QStringList ApplicationFolders();
    // A refresh that runs program with args as a helper process and waits
    // for it without blocking (its output goes where the shell's goes).
    static Refresh HelperProcess(const QString& program, const QStringList& args);

    // Refreshes started so far.
    int Runs() const { return runs_; }
    // What is being watched now (the folders, their subfolders, the
    // parents of missing ones).
    QStringList Watched() const;

private:
    void Arm();
    void Changed(const QString& path);
    void Settled();
    void Run();

    QStringList folders_;
    Refresh refresh_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QSet<QString> missing_;  // folders that did not exist at the last Arm()
    QSet<QString> parents_;  // watched only for a missing folder's sake
    bool contentChanged_ = false;
    bool running_ = false;
    bool again_ = false;
    int runs_ = 0;
};

// The helper's work: lists the installed applications through GIO and
// brings the Programs folder under $XDG_DATA_HOME/zembrel/drive_c up to
// date. Returns the process's exit code.
int RefreshInstalledPrograms();

}  // namespace zem
