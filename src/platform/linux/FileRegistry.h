// The registry hive as one REGEDIT4 file per user.
//
// Reading: the file is read as the registry editor imports it (HiveDocument):
// lines that do not parse are skipped and reported once, with the file and
// their line numbers, and stay in the file as they are. Only a file that is
// not a registry file at all is renamed aside (and reported once); the shell
// then starts with empty settings. So is anything at the path that is not a
// regular file (a folder, a FIFO, a socket, a device): it is never opened in
// a way that could wait, and never read.
//
// The parsed file is kept. Every call checks the file's identity (device,
// inode, size, modification and change time to the nanosecond) and reads
// the contents again only when it changed, so a write by another process or
// an editor is seen at the next call. A file modified so recently that a
// second change within the file system's clock tick could go unseen is read
// again at the next call.
//
// Writing: every change is made under an advisory lock on a lock file beside
// the hive, on the latest state of the file (checked again under the lock,
// so writers in several processes never lose each other's values), and
// written atomically (temporary file, fsync, rename). The lock is waited for
// about two seconds at most (in the kernel's fair queue, on a thread of its
// own): a lock another process holds longer fails the write as a folder that
// cannot be written does (reported once), and while that wait is still
// queued the following writes only try for a moment, so the shell never
// freezes for another process. Only the lines of the
// value written change (HiveDocument::WithValue). A new file is 0600; an
// existing one keeps its mode (and, where allowed, its owner); a file
// without its owner's write bit is never written: the change fails as in a
// folder that cannot be written, and that is reported once.
#pragma once

#include "platform/Hive.h"
#include "platform/linux/UniqueFd.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

struct stat;

namespace zem {

class FileRegistry : public Registry {
public:
    // path: the hive file. onProblem receives a message for the user, at
    // most once per kind of problem; every message also goes to stderr.
    explicit FileRegistry(QString path, std::function<void(const QString&)> onProblem = {});
    ~FileRegistry() override;  // ends an open batch

    // $XDG_CONFIG_HOME/zembrel/registry.reg (~/.config when unset).
    static QString DefaultPath();
    const QString& Path() const { return path_; }

    long OpenKey(HKEY root, const QString& subkey, HKEY* result) override;
    long CreateKey(HKEY root, const QString& subkey, HKEY* result) override;
    long QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                    std::uint32_t* size) override;
    long SetValue(HKEY key, const QString& name, std::uint32_t type,
                  const QByteArray& data) override;
    long CloseKey(HKEY key) override;
    QString LastFailure() const override { return lastFailure_; }
    // While on, a failed write is only logged: it is not counted as told.
    void SetCallerTellsFailures(bool on) override { callerTells_ = on; }
    QStringList SubKeyNames(HKEY key) override;
    // The first write of a batch takes the lock and the file's latest state;
    // the lock is held until the batch ends, when the file is written once.
    // A failed write is reported as any other and drops what was staged.
    void BeginBatch() override;
    void EndBatch() override;

    struct LockWait;  // a wait for the lock on a thread of its own

    std::size_t OpenHandles() const { return handles_.size(); }
    // How many times the file's contents have been read.
    std::uint64_t ContentReads() const { return contentReads_; }

private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{}, ctime{};
        mode_t mode = 0;
        uid_t uid = 0;
        gid_t gid = 0;
        static FileId Of(const struct stat& st);
        bool Same(const FileId& o) const;
    };
    using EditFn =
        std::function<std::optional<QByteArray>(const HiveDocument&, HiveDocument::Edit*)>;

    // Brings doc_ up to date with the file.
    void Refresh();
    // Reads and parses the file; a file that is not a registry file is set
    // aside.
    void Load();
    bool SetAside(const QString& why);
    long Commit(const EditFn& edit);
    long Apply(const EditFn& edit, bool stage);
    void FlushBatch();
    long WriteOut(const QByteArray& out);
    long Unwritable(const QString& what, int err);
    long Unwritable(const QString& why);
    void Report(int kind, const QString& message);
    void ReportSkipped();

    QString path_;
    QString dir_;
    std::function<void(const QString&)> onProblem_;
    HiveDocument doc_ = HiveDocument::Empty();
    std::optional<FileId> id_;  // of the file doc_ holds; nothing when there is none
    bool racy_ = false;         // modified too recently to trust its identity
    // After a hive could not be set aside the file is left alone for good.
    bool detached_ = false;
    unsigned reported_ = 0;
    std::uint64_t contentReads_ = 0;
    std::map<HKEY, QString> handles_;  // handle -> key path
    HKEY next_ = 0x1000;
    int batchDepth_ = 0;
    UniqueFd batchLock_;  // the lock file while a batch holds the lock
    // The waiter a wait for the lock that ran out left queued, if any.
    std::shared_ptr<LockWait> lockWait_;
    QString lastFailure_;        // why the last write failed, for the user
    bool callerTells_ = false;   // the caller tells the user of failed writes
    bool staged_ = false; // doc_ holds writes the file does not have yet
    QObject flushContext_;  // ends a pending commit's timer with the registry
};

}  // namespace zem
