#include "platform/linux/LinuxFileSystem.h"

#include "platform/Errors.h"
#include "platform/PathRules.h"
#include "platform/ShortThread.h"
#include "platform/linux/NativeName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zem {

namespace {

// Names keep the bytes they have on disk, whether UTF-8 or not.
QByteArray Native(const QString& path) { return EncodeNativeName(path); }

bool StatOf(const QString& path, struct stat* st) { return ::stat(Native(path).constData(), st) == 0; }
bool LstatOf(const QString& path, struct stat* st) {
    return ::lstat(Native(path).constData(), st) == 0;
}

bool IsFolder(const QString& native) {
    struct stat st;
    return StatOf(native, &st) && S_ISDIR(st.st_mode);
}

// The entry of a folder whose name equals name ignoring case: an exact match
// wins, then the first in sorted order. Empty when there is none.
QString MatchEntry(const QString& folder, const QString& name) {
    struct stat st;
    if (LstatOf(folder + '/' + name, &st)) return name;
    DIR* d = ::opendir(Native(folder).constData());
    if (!d) return QString();
    QStringList found;
    while (dirent* e = ::readdir(d)) {
        const QString n = DecodeNativeName(e->d_name);
        if (n.compare(name, Qt::CaseInsensitive) == 0) found << n;
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found.isEmpty() ? QString() : found.front();
}

// Names in the order the lists show them: without regard to case, then by
// exact spelling. Each name is folded once (a name folded already is shared,
// not copied); the first twelve code units of the folded name, packed so
// that integers compare as the text does, decide most comparisons without
// reading the text.
struct Keyed {
    quint64 head[3] = {0, 0, 0};
    QString folded, name;
    bool present = true;  // false: a link whose target is gone
};
using Run = std::vector<Keyed>;

Keyed KeyOf(QString name) {
    Keyed k;
    k.folded = name.toCaseFolded();
    k.name = std::move(name);
    const qsizetype n = std::min<qsizetype>(k.folded.size(), 12);
    const QChar* f = k.folded.constData();
    for (qsizetype c = 0; c < n; ++c) k.head[c / 4] |= quint64(f[c].unicode()) << (48 - 16 * (c % 4));
    return k;
}

bool Before(const Keyed& a, const Keyed& b) {
    for (int w = 0; w < 3; ++w)
        if (a.head[w] != b.head[w]) return a.head[w] < b.head[w];
    if (const int c = QStringView(a.folded).compare(QStringView(b.folded))) return c < 0;
    return QStringView(a.name).compare(QStringView(b.name)) < 0;
}

// Sorted runs merged into one list of names, each name moved once: the
// runs' first names kept in a heap that gives the least of them.
QStringList Merged(std::vector<Run> runs, std::vector<bool>* present = nullptr) {
    std::erase_if(runs, [](const Run& r) { return r.empty(); });
    QStringList out;
    std::size_t total = 0;
    for (const Run& r : runs) total += r.size();
    out.reserve(qsizetype(total));
    if (present) present->reserve(total);
    auto take = [&](Keyed& k) {
        out.append(std::move(k.name));
        if (present) present->push_back(k.present);
    };
    if (runs.size() == 1) {
        for (Keyed& k : runs[0]) take(k);
        return out;
    }
    std::vector<std::size_t> next(runs.size(), 0);
    std::vector<std::size_t> heap(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) heap[r] = r;
    // A heap of run numbers whose top is the run with the least first name.
    const auto later = [&](std::size_t a, std::size_t b) { return Before(runs[b][next[b]], runs[a][next[a]]); };
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const std::size_t r = heap.back();
        take(runs[r][next[r]]);
        if (++next[r] < runs[r].size())
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
    return out;
}

// Names read from a folder as the kernel gave them, each ended by a NUL,
// with what each one is.
struct RawNames {
    QByteArray bytes;
    std::vector<bool> isFolder;
    std::vector<bool> present;
};

// One batch of a folder's reading decoded, the files that match pattern
// and the folders each sorted into a run.
struct Batch {
    RawNames raw;
    Run folders, files;
    void Sort(bool wantFolders, bool wantFiles, const QString& pattern) {
        const char* at = raw.bytes.constData();
        for (std::size_t i = 0; i < raw.isFolder.size(); ++i) {
            const bool folder = raw.isFolder[i];
            const std::size_t len = std::strlen(at);
            QString name = DecodeNativeName(std::string_view(at, len));
            at += len + 1;
            if (folder && wantFolders) {
                folders.push_back(KeyOf(std::move(name)));
            } else if (!folder && wantFiles && MatchesPattern(name, pattern)) {
                files.push_back(KeyOf(std::move(name)));
                files.back().present = raw.present[i];
            }
        }
        raw = RawNames();
        std::sort(folders.begin(), folders.end(), Before);
        std::sort(files.begin(), files.end(), Before);
    }
};

// A big folder is sorted in batches beside its reading, each on a short
// thread of its own, so that the reading and the sorting overlap.
constexpr std::size_t kBatchNames = 16384;

QString ParentOf(const QString& windows) {
    if (windows.size() <= 3) return QString();
    const qsizetype at = windows.lastIndexOf('\\');
    return at <= 2 ? windows.left(3) : windows.left(at);
}

}  // namespace

LinuxFileSystem::LinuxFileSystem(const DriveMap& drives, RecentListing* recent)
    : drives_(drives), recent_(recent) {}

void LinuxFileSystem::FindStartFolder() {
    if (startFolderFound_) return;
    startFolderFound_ = true;
    const auto here = drives_.ToWindows(QDir::currentPath());
    if (here && !here->isEmpty()) {
        currentDrive_ = here->at(0);
        current_[currentDrive_] = *here;
    } else if (drives_.Root('C').isEmpty() && !drives_.Drives().isEmpty()) {
        currentDrive_ = drives_.Drives().front();
    }
}

QString LinuxFileSystem::UnescapeLabel(const QString& name) {
    QByteArray out;
    const QByteArray in = name.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

QString LinuxFileSystem::Label(const QString& root) const {
    struct stat here, up;
    const bool mountPoint = root == "/" || (StatOf(root, &here) && StatOf(root + "/..", &up) &&
                                            here.st_dev != up.st_dev);
    if (mountPoint && StatOf(root, &here)) {
        if (DIR* d = ::opendir("/dev/disk/by-label")) {
            QString label;
            while (dirent* e = ::readdir(d)) {
                if (e->d_name[0] == '.') continue;
                struct stat dev;
                const QString name = DecodeNativeName(e->d_name);
                if (StatOf("/dev/disk/by-label/" + name, &dev) && S_ISBLK(dev.st_mode) &&
                    dev.st_rdev == here.st_dev) {
                    label = UnescapeLabel(name);
                    break;
                }
            }
            ::closedir(d);
            if (!label.isEmpty()) return label;
        }
    }
    const QString name = QFileInfo(root).fileName();
    return name.isEmpty() ? root : name;
}

std::vector<DriveInfo> LinuxFileSystem::Drives() {
    std::vector<DriveInfo> out;
    for (QChar d : drives_.Drives()) out.push_back({d, Label(drives_.Root(d))});
    return out;
}

std::optional<LinuxFileSystem::Located> LinuxFileSystem::Locate(const QString& path) const {
    if (path.startsWith('/')) {
        const auto windows = drives_.ToWindows(path);
        if (!windows) return std::nullopt;
        return Locate(*windows);
    }
    const auto parsed = ParseWindowsPath(path);
    if (!parsed) return std::nullopt;
    const QString root = drives_.Root(parsed->drive);
    if (root.isEmpty()) return std::nullopt;
    Located out{QString(parsed->drive) + ":\\", root, true};
    for (const QString& c : parsed->components) {
        QString name = c;
        if (out.exists) {
            const QString found = MatchEntry(out.native, c);
            if (found.isEmpty())
                out.exists = false;
            else
                name = found;
        }
        out.native = (out.native == "/" ? QString() : out.native) + '/' + name;
        out.windows = ChildPath(out.windows, name);
    }
    return out;
}

QString LinuxFileSystem::FolderPath(const QString& path) {
    const auto at = Locate(path);
    if (!at || !at->exists || !IsFolder(at->native)) throw Error(errPathNotFound, "Path not found");
    return at->windows;
}

QChar LinuxFileSystem::CurrentDrive() {
    FindStartFolder();
    return currentDrive_;
}

QString LinuxFileSystem::CurrentFolder(QChar drive) {
    FindStartFolder();
    drive = drive.toUpper();
    if (drives_.Root(drive).isEmpty()) throw Error(errDeviceUnavailable, "Device unavailable");
    auto it = current_.find(drive);
    QString folder = it == current_.end() ? QString() : it->second;
    // A folder removed since: the nearest one above it.
    while (!folder.isEmpty()) {
        const auto at = Locate(folder);
        if (at && at->exists && IsFolder(at->native)) return at->windows;
        folder = ParentOf(folder);
    }
    return QString(drive) + ":\\";
}

void LinuxFileSystem::SetCurrentFolder(const QString& path) {
    FindStartFolder();
    const QString folder = FolderPath(path);
    current_[folder[0]] = folder;
}

void LinuxFileSystem::Scan(const QString& path, QStringList* folders, QStringList* files,
                           const QString& pattern) {
    const auto at = Locate(path);
    if (!at || !at->exists) throw Error(errPathNotFound, "Path not found");
    DIR* d = ::opendir(Native(at->native).constData());
    if (!d) {
        if (errno == ENOENT || errno == ENOTDIR) throw Error(errPathNotFound, "Path not found");
        throw Error(errPathFileAccess, "Path/File access error");
    }
    const int dfd = ::dirfd(d);
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<std::unique_ptr<ShortThread>> sorting;
    auto batch = std::make_unique<Batch>();
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;  // hidden, and . and ..
        bool folder = e->d_type == DT_DIR;
        bool file = e->d_type == DT_REG;
        bool present = true;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // The type from the folder's own entry, else one status call
            // relative to the folder.
            struct stat st;
            if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
                folder = S_ISDIR(st.st_mode);
                file = S_ISREG(st.st_mode);
            } else {
                file = e->d_type == DT_LNK;  // a link whose target is gone
                present = false;
            }
        }
        if (!(folder && folders) && !(file && files)) continue;
        batch->raw.bytes.append(e->d_name, qsizetype(std::strlen(e->d_name) + 1));
        batch->raw.isFolder.push_back(folder);
        batch->raw.present.push_back(present);
        if (batch->raw.isFolder.size() == kBatchNames) {
            Batch* b = batch.get();
            batches.push_back(std::move(batch));
            sorting.push_back(std::make_unique<ShortThread>(
                [b, wantFolders = folders != nullptr, wantFiles = files != nullptr, pattern] {
                    b->Sort(wantFolders, wantFiles, pattern);
                }));
            batch = std::make_unique<Batch>();
        }
    }
    ::closedir(d);
    batch->Sort(folders != nullptr, files != nullptr, pattern);
    batches.push_back(std::move(batch));
    sorting.clear();  // joins
    std::vector<Run> folderRuns, fileRuns;
    for (auto& b : batches) {
        folderRuns.push_back(std::move(b->folders));
        fileRuns.push_back(std::move(b->files));
    }
    if (folders) *folders = Merged(std::move(folderRuns));
    if (!files) return;
    if (!recent_) {
        *files = Merged(std::move(fileRuns));
        return;
    }
    std::vector<bool> present;
    *files = Merged(std::move(fileRuns), &present);
    recent_->Note(at->native, *files, std::move(present));
}

QStringList LinuxFileSystem::ListFolders(const QString& path) {
    QStringList out;
    Scan(path, &out, nullptr, QString());
    return out;
}

QStringList LinuxFileSystem::ListFiles(const QString& path, const QString& pattern) {
    QStringList out;
    Scan(path, nullptr, &out, pattern);
    return out;
}

FolderEntries LinuxFileSystem::ListEntries(const QString& path) {
    FolderEntries out;
    Scan(path, &out.folders, &out.files, QString());
    return out;
}

std::optional<qint64> LinuxFileSystem::FolderStamp(const QString& path) {
    const auto at = Locate(path);
    struct stat st;
    if (!at || !at->exists || !StatOf(at->native, &st) || !S_ISDIR(st.st_mode)) return std::nullopt;
    // The entries change the modification time; a change of access rights
    // the status time; another folder at that path the inode.
    auto ns = [](const timespec& t) { return quint64(t.tv_sec) * 1000000000u + quint64(t.tv_nsec); };
    quint64 h = ns(st.st_mtim);
    h = h * 0x9E3779B97F4A7C15u ^ ns(st.st_ctim);
    h = h * 0x9E3779B97F4A7C15u ^ quint64(st.st_ino);
    h = h * 0x9E3779B97F4A7C15u ^ quint64(st.st_dev);
    return qint64(h);
}

bool LinuxFileSystem::Exists(const QString& path) {
    const auto at = Locate(path);
    struct stat st;
    return at && at->exists && LstatOf(at->native, &st);
}

}  // namespace zem
