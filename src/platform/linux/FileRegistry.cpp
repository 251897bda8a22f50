#include "platform/linux/FileRegistry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem {

namespace {

enum ProblemKind : unsigned { kUnreadable = 1, kUnwritable = 2 };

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

bool ReadAll(int fd, QByteArray* out) {
    out->clear();
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out->append(buf, n);
    }
}

// Holds an exclusive advisory lock on the lock file while alive.
class LockFile {
public:
    explicit LockFile(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            err_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                err_ = errno;
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool Held() const { return fd_ >= 0; }
    int Err() const { return err_; }

private:
    int fd_ = -1;
    int err_ = 0;
};

}  // namespace

FileRegistry::FileRegistry(QString path, std::function<void(const QString&)> onProblem)
    : path_(std::move(path)), onProblem_(std::move(onProblem)) {
    dir_ = QFileInfo(path_).absolutePath();
}

QString FileRegistry::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return base + "/zembrel/registry.reg";
}

void FileRegistry::Report(int kind, const QString& message) {
    if (reported_ & unsigned(kind)) return;
    reported_ |= unsigned(kind);
    if (onProblem_) onProblem_(message);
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

bool FileRegistry::Load() {
    const QByteArray file = QFile::encodeName(path_);
    int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        hive_ = Hive();
        lastBytes_.clear();
        exists_ = false;
        return true;
    }
    QString why;
    QByteArray bytes;
    struct stat st {};
    if (fd < 0) {
        why = ErrnoText(errno);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a file";
    } else if (!ReadAll(fd, &bytes)) {
        why = ErrnoText(errno);
    }
    if (fd >= 0) ::close(fd);
    if (why.isEmpty()) {
        if (exists_ && bytes == lastBytes_) return true;
        QString error;
        if (auto parsed = Hive::Parse(bytes, &error)) {
            hive_ = std::move(*parsed);
            lastBytes_ = bytes;
            exists_ = true;
            return true;
        }
        why = "not a settings file: " + error;
    }
    hive_ = Hive();
    lastBytes_.clear();
    exists_ = false;
    SetAside(why);
    return false;
}

bool FileRegistry::Refresh() {
    if (detached_) return true;  // the in-memory hive is all there is
    return Load();
}

long FileRegistry::Commit(const std::function<void(Hive&)>& mutate) {
    if (detached_) {
        mutate(hive_);
        return ERROR_SUCCESS;
    }
    auto unwritable = [this](const QString& what, int err) {
        Report(kUnwritable, QString("Zembrel cannot save its settings in %1 (%2: %3). Changes "
                                    "are not kept.")
                                .arg(dir_, what, ErrnoText(err)));
        return ERROR_ACCESS_DENIED;
    };
    if (!QDir().mkpath(dir_)) return unwritable("cannot create the folder", errno ? errno : EACCES);
    LockFile lock(path_ + ".lock");
    if (!lock.Held()) return unwritable("cannot lock the settings", lock.Err());

    // The latest state of the file, under the lock, so no writer's value is lost.
    if (!Load() && detached_) {
        mutate(hive_);
        return ERROR_SUCCESS;
    }
    Hive next = hive_;
    mutate(next);
    if (next == hive_ && exists_) return ERROR_SUCCESS;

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
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return unwritable("cannot write", errno);
    const QByteArray text = next.Serialize();
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmpl.constData(), QFile::encodeName(path_).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmpl.constData());
        return unwritable("cannot write", err);
    }
    if (const int dfd = ::open(QFile::encodeName(dir_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    hive_ = std::move(next);
    lastBytes_ = text;
    exists_ = true;
    return ERROR_SUCCESS;
}

}  // namespace zem
