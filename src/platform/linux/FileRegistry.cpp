#include "platform/linux/FileRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

namespace {

enum ProblemKind : unsigned { kUnreadable = 1, kUnwritable = 2, kSkippedLines = 4 };

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Reads to the end; `expected` sizes the buffer once.
bool ReadAll(int fd, qsizetype expected, QByteArray* out) {
    out->resize(expected + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == out->size()) out->resize(out->size() * 2);
        const ssize_t n = ::read(fd, out->data() + got, size_t(out->size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    out->resize(got);
    out->squeeze();
    return true;
}

// How long a write waits for another process's lock before it fails, and,
// while the waiter left by such a wait is still queued, how long the
// following ones try: a lock held for good costs the shell one pause, not
// one per write.
constexpr int kLockWaitMs = 2000;
constexpr int kLockTryMs = 100;
constexpr int kLockPollMs = 10;

std::int64_t MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// One blocking wait for the lock, on a thread of its own: the kernel queues
// waiters fairly, where polling would let a writer that writes again and
// again starve this one. The thread waits on a second descriptor of the same
// open lock file, so the lock it takes is the writer's; it closes that
// descriptor when its wait ends, and once the writer has given up (closed
// its own), that releases the lock again at once.
struct FileRegistry::LockWait {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    int err = 0;
    bool Finished() {
        const std::lock_guard<std::mutex> g(m);
        return finished;
    }
};

namespace {

// Holds an exclusive advisory lock on the lock file while alive. Another
// process holding it is waited for waitMs at most, so it never freezes the
// shell; a wait that runs out leaves its waiter in *straggler, and while that
// one is still queued, later locks are only tried for a moment.
class LockFile {
public:
    LockFile(const QString& path, int waitMs, std::shared_ptr<FileRegistry::LockWait>* straggler) {
        // Non-blocking open: a lock file that is a FIFO never waits for a writer.
        fd_.Reset(::open(QFile::encodeName(path).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
        if (!fd_) {
            err_ = errno;
            return;
        }
        if (TryFor(0)) return;
        if (*straggler && !(*straggler)->Finished()) {
            if (!TryFor(kLockTryMs)) Fail(EWOULDBLOCK);
            return;
        }
        straggler->reset();
        const int second = ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0);
        if (second < 0) {
            if (!TryFor(waitMs)) Fail(EWOULDBLOCK);
            return;
        }
        auto wait = std::make_shared<FileRegistry::LockWait>();
        std::thread([wait, second] {
            int rc;
            while ((rc = ::flock(second, LOCK_EX)) != 0 && errno == EINTR) {
            }
            const int err = rc == 0 ? 0 : errno;
            ::close(second);  // the writer's descriptor keeps the lock while it is open
            const std::lock_guard<std::mutex> g(wait->m);
            wait->finished = true;
            wait->err = err;
            wait->cv.notify_all();
        }).detach();
        std::unique_lock<std::mutex> g(wait->m);
        if (wait->cv.wait_for(g, std::chrono::milliseconds(waitMs), [&] { return wait->finished; })) {
            if (wait->err != 0) Fail(wait->err);
            return;
        }
        g.unlock();
        *straggler = std::move(wait);
        Fail(EWOULDBLOCK);
    }
    bool Held() const { return fd_.Valid(); }
    int Err() const { return err_; }
    // Whether another process held the lock for the whole wait.
    bool TimedOut() const { return timedOut_; }
    // Hands the held lock over to the caller; closing it releases the lock.
    UniqueFd Release() { return std::move(fd_); }

private:
    // Tries without blocking until ms have passed.
    bool TryFor(int ms) {
        const std::int64_t deadline = MonotonicMs() + ms;
        for (;;) {
            if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                Fail(errno);
                return true;  // a failure, not a wait
            }
            if (MonotonicMs() >= deadline) return false;
            ::usleep(kLockPollMs * 1000);
        }
    }
    void Fail(int err) {
        err_ = err;
        timedOut_ = err == EWOULDBLOCK;
        fd_.Reset();
    }

    UniqueFd fd_;
    int err_ = 0;
    bool timedOut_ = false;
};

// What a path that is not a regular file is, for the user.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a file");
}

}  // namespace

FileRegistry::FileRegistry(QString path, std::function<void(const QString&)> onProblem)
    : path_(std::move(path)), onProblem_(std::move(onProblem)) {
    dir_ = QFileInfo(path_).absolutePath();
}

FileRegistry::~FileRegistry() {
    batchDepth_ = 0;
    FlushBatch();
}

QString FileRegistry::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return base + "/zembrel/registry.reg";
}

FileRegistry::FileId FileRegistry::FileId::Of(const struct stat& st) {
    FileId id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    id.mode = st.st_mode;
    id.uid = st.st_uid;
    id.gid = st.st_gid;
    return id;
}

bool FileRegistry::FileId::Same(const FileId& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec && mode == o.mode;
}

void FileRegistry::Report(int kind, const QString& message) {
    if (kind == kUnwritable && callerTells_) {
        std::fprintf(stderr, "zembrel: %s\n", message.toLocal8Bit().constData());
        return;
    }
    if (reported_ & unsigned(kind)) return;
    reported_ |= unsigned(kind);
    std::fprintf(stderr, "zembrel: %s\n", message.toLocal8Bit().constData());
    if (onProblem_) onProblem_(message);
}

void FileRegistry::ReportSkipped() {
    const auto& skipped = doc_.Skipped();
    if (skipped.empty()) return;
    constexpr std::size_t kShown = 10;
    QString text = QString("Zembrel skipped lines of its settings file that it could not read; "
                           "they stay in the file as they are:");
    for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i)
        text += QString("\n%1:%2: %3").arg(path_).arg(skipped[i].line).arg(skipped[i].why);
    if (skipped.size() > kShown)
        text += QString("\n(and %1 more lines)").arg(skipped.size() - kShown);
    Report(kSkippedLines, text);
}

bool FileRegistry::SetAside(const QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString aside = path_ + ".unreadable-" + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path_ + ".unreadable-" + stamp + "-" + QString::number(n);
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) == 0) {
        Report(kUnreadable, QString("The settings file %1 could not be read (%2). It was kept as "
                                    "%3, and Zembrel starts with empty settings.")
                                .arg(path_, why, aside));
        return true;
    }
    const int err = errno;
    detached_ = true;
    Report(kUnreadable, QString("The settings file %1 could not be read (%2) and could not be "
                                "moved aside (%3). Zembrel leaves it untouched and keeps its "
                                "settings only until it ends.")
                            .arg(path_, why, ErrnoText(err)));
    return false;
}

namespace {

// Whether a second change to a file modified at mtime could still carry the
// same time stamp: within a clock tick of now (two seconds where the file
// system keeps whole seconds only).
bool RecentlyModified(const timespec& mtime) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double age = double(now.tv_sec - mtime.tv_sec) + (now.tv_nsec - mtime.tv_nsec) / 1e9;
    return age < (mtime.tv_nsec == 0 ? 2.0 : 0.05);
}

}  // namespace

void FileRegistry::Load() {
    const QByteArray file = QFile::encodeName(path_);
    auto noFile = [this] {
        doc_ = HiveDocument::Empty();
        id_.reset();
        racy_ = false;
    };
    QString why;
    QByteArray bytes;
    struct stat st {};
    // Only a regular file is ever opened, and never in a way that can wait:
    // a FIFO, a socket or a device in its place is set aside unopened.
    if (::stat(file.constData(), &st) != 0) {
        if (errno == ENOENT) return noFile();
        why = ErrnoText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = KindOf(st.st_mode);
    } else {
        // Checked again on what was opened: the name may lead elsewhere now.
        const UniqueFd fd(::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!fd && errno == ENOENT) return noFile();
        if (!fd) why = ErrnoText(errno);
        else if (::fstat(fd.Get(), &st) != 0) why = ErrnoText(errno);
        else if (!S_ISREG(st.st_mode)) why = KindOf(st.st_mode);
        else if (!ReadAll(fd.Get(), qsizetype(st.st_size), &bytes)) why = ErrnoText(errno);
    }
    if (why.isEmpty()) {
        ++contentReads_;
        const FileId id = FileId::Of(st);
        racy_ = RecentlyModified(st.st_mtim);
        if (id_ && bytes == doc_.Bytes()) {  // touched, or read again to be sure
            id_ = id;
            return;
        }
        QString error;
        if (auto parsed = HiveDocument::Parse(std::move(bytes), &error)) {
            doc_ = std::move(*parsed);
            id_ = id;
            ReportSkipped();
            return;
        }
        why = "not a settings file: " + error;
    }
    noFile();
    SetAside(why);
}

void FileRegistry::Refresh() {
    if (detached_) return;  // the document in memory is all there is
    if (batchLock_) return;  // under our lock doc_ is the latest state
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0) {
        if (id_ && !racy_ && S_ISREG(st.st_mode) && id_->Same(FileId::Of(st))) return;
    } else if (errno == ENOENT && !id_) {
        return;  // still no file
    }
    Load();
}

long FileRegistry::Unwritable(const QString& what, int err) {
    return Unwritable(what + ": " + ErrnoText(err));
}

long FileRegistry::Unwritable(const QString& why) {
    lastFailure_ = QString("Zembrel cannot save its settings in %1 (%2).").arg(dir_, why);
    Report(kUnwritable, lastFailure_ + " Changes are not kept.");
    return ERROR_ACCESS_DENIED;
}

long FileRegistry::Commit(const EditFn& edit) {
    auto apply = [this, &edit] {
        HiveDocument::Edit change;
        if (auto out = edit(doc_, &change)) doc_.Adopt(std::move(*out), change);
        return ERROR_SUCCESS;
    };
    if (detached_) return apply();
    // A write inside a batch is staged; one after it, before its commit,
    // commits it first, so that its own failure is its own.
    if (batchLock_) {
        if (batchDepth_ > 0) return Apply(edit, true);
        FlushBatch();
    }
    if (!QDir().mkpath(dir_)) return Unwritable("cannot create the folder", errno ? errno : EACCES);
    const QString lockPath = path_ + ".lock";
    LockFile lock(lockPath, kLockWaitMs, &lockWait_);
    if (lock.TimedOut())
        return Unwritable(QString("another program holds %1").arg(lockPath));
    if (!lock.Held()) return Unwritable("cannot lock the settings", lock.Err());

    // The latest state of the file, under the lock, so no writer's value is lost.
    Refresh();
    if (detached_) return apply();
    if (id_ && !(id_->mode & S_IWUSR)) return Unwritable("the settings file is read-only", EACCES);
    if (batchDepth_ > 0) {
        // The lock stays held until the batch ends: no other writer can
        // come between the writes, and the file is written once.
        batchLock_ = lock.Release();
        return Apply(edit, true);
    }
    return Apply(edit, false);
}

// Makes the change on doc_ under the lock: written out at once, or staged
// for the batch's one commit.
long FileRegistry::Apply(const EditFn& edit, bool stage) {
    HiveDocument::Edit change;
    std::optional<QByteArray> out = edit(doc_, &change);
    if (!out && id_) return ERROR_SUCCESS;  // nothing changes
    if (!out) {
        out = doc_.Bytes();
        change = {};
    }
    HiveDocument next = doc_;
    if (!next.Adopt(*out, change)) return ERROR_ACCESS_DENIED;  // never writes what it cannot read
    if (stage) {
        doc_ = std::move(next);
        staged_ = true;
        return ERROR_SUCCESS;
    }
    const long rc = WriteOut(*out);
    if (rc == ERROR_SUCCESS) doc_ = std::move(next);
    return rc;
}

void FileRegistry::BeginBatch() { ++batchDepth_; }

void FileRegistry::EndBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    if (!batchLock_) return;  // nothing was written
    // The commit waits for the end of the event-loop turn, so that what the
    // batch's handler put on the screen is not held up by the disk. The lock
    // is held until then; a write that comes first commits it at once.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, &flushContext_, [this] { FlushBatch(); });
    else
        FlushBatch();
}

void FileRegistry::FlushBatch() {
    if (batchDepth_ > 0 || !batchLock_) return;
    if (staged_ && WriteOut(doc_.Bytes()) != ERROR_SUCCESS) {
        // What was staged is not kept: the file's state comes back.
        id_.reset();
        racy_ = false;
        doc_ = HiveDocument::Empty();
        Load();
    }
    staged_ = false;
    batchLock_.Reset();  // releases the lock
}

// Writes out as the new file, atomically; called under the lock. On success
// id_ describes the new file.
long FileRegistry::WriteOut(const QByteArray& out) {
    // Temporary files left by writers that were killed mid-write: no writer
    // is active while we hold the lock, so they are stale.
    const QByteArray base = QFileInfo(path_).fileName().toUtf8();
    if (DIR* d = ::opendir(QFile::encodeName(dir_).constData())) {
        const QByteArray prefix = "." + base + ".tmp-";
        while (dirent* e = ::readdir(d)) {
            if (std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) == 0)
                ::unlinkat(::dirfd(d), e->d_name, 0);
        }
        ::closedir(d);
    }

    QByteArray tmpl = QFile::encodeName(dir_) + "/." + base + ".tmp-XXXXXX";
    UniqueFd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (!fd) return Unwritable("cannot write", errno);
    // An existing file keeps its mode and, where the system allows, its owner.
    if (id_ && (id_->uid != ::geteuid() || id_->gid != ::getegid()))
        (void)::fchown(fd.Get(), id_->uid, id_->gid);
    bool ok = ::fchmod(fd.Get(), id_ ? (id_->mode & 07777) : 0600) == 0 &&
              WriteAll(fd.Get(), out) && ::fsync(fd.Get()) == 0;
    int err = errno;
    if (ok && ::rename(tmpl.constData(), QFile::encodeName(path_).constData()) != 0) {
        ok = false;
        err = errno;
    }
    // Its identity after the rename (which changes its change time).
    struct stat st {};
    if (ok && ::fstat(fd.Get(), &st) != 0) st = {};
    if (fd.Reset() != 0 && ok) err = errno;  // written and synced: kept
    if (!ok) {
        ::unlink(tmpl.constData());
        return Unwritable("cannot write", err);
    }
    if (const UniqueFd dfd(::open(QFile::encodeName(dir_).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dfd) {
        ::fsync(dfd.Get());
    }
    id_ = FileId::Of(st);
    racy_ = false;
    return ERROR_SUCCESS;
}

// ------------------------------------------------------------------ registry

long FileRegistry::OpenKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    const QString path = Hive::KeyPath(root, subkey);
    if (path.isEmpty()) return ERROR_INVALID_HANDLE;
    Refresh();
    if (!doc_.HasKey(path)) return ERROR_FILE_NOT_FOUND;
    *result = next_++;
    handles_[*result] = path;
    return ERROR_SUCCESS;
}

long FileRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    *result = 0;
    const QString path = Hive::KeyPath(root, subkey);
    if (path.isEmpty()) return ERROR_INVALID_HANDLE;
    Refresh();
    if (!doc_.HasKey(path)) {
        const long rc = Commit(
            [&path](const HiveDocument& d, HiveDocument::Edit* e) { return d.WithKey(path, e); });
        if (rc != ERROR_SUCCESS) return rc;
    }
    *result = next_++;
    handles_[*result] = path;
    return ERROR_SUCCESS;
}

long FileRegistry::QueryValue(HKEY key, const QString& name, std::uint32_t* type, char* data,
                              std::uint32_t* size) {
    if (type) *type = REG_NONE;
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    Refresh();
    const HiveValue* v = doc_.Value(h->second, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyValueOut(*v, type, data, size);
}

long FileRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                            const QByteArray& data) {
    auto h = handles_.find(key);
    if (h == handles_.end()) return ERROR_INVALID_HANDLE;
    const QString path = h->second;
    return Commit([&](const HiveDocument& d, HiveDocument::Edit* e) {
        return d.WithValue(path, name, type, data, e);
    });
}

QStringList FileRegistry::SubKeyNames(HKEY key) {
    const auto it = handles_.find(key);
    if (it == handles_.end()) return {};
    Refresh();
    return doc_.ToHive().SubKeyNames(it->second);
}

long FileRegistry::CloseKey(HKEY key) {
    return handles_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace zem
