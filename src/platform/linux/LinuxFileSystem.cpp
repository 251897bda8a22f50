#include "platform/linux/LinuxFileSystem.h"

#include "platform/Errors.h"
#include "platform/PathRules.h"
#include "platform/ShortThread.h"
#include "platform/linux/NativeName.h"
#include "platform/linux/UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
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

// What an entry is: what the folder's own record says, and for a link, or
// an entry of a file system that records no type, what one status call
// relative to the folder finds (Types): a link whose target is gone is a
// file that is not there, an entry of unknown type that cannot be read, or
// that is neither a folder nor a file, is left out.
enum class Kind : unsigned char { Folder, File, Link, Unknown, AbsentFile, None };

// The entries of a folder's reading, each its kind (one byte) and its name
// as the kernel gave it, ended by a NUL, one after the other. A small
// folder's fit in one block of the heap; a bigger one's go on in anonymous
// mappings of their own, reserved, not taken (only the pages written cost
// memory), and given back whole when the reading is done, so that its
// passing bytes never stay behind as free pages of the heap. Entries never
// move once written: parts of the reading point into them.
class Entries {
public:
    static constexpr std::size_t kFirstBytes = std::size_t(16) << 10;
    static constexpr std::size_t kMapBytes = std::size_t(64) << 20;
    static constexpr std::size_t kEntryMax = 1 + NAME_MAX + 1;
    Entries() : first_(new char[kFirstBytes]), at_(first_.get()), end_(at_ + kFirstBytes) {}
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
        for (void* m : maps_) ::munmap(m, kMapBytes);
    }
    // Room for one more entry in the same block as the one before it (else
    // a part must end there, and Grow start another block).
    bool Room() const { return std::size_t(end_ - at_) >= kEntryMax; }
    void Grow() {
        void* m = ::mmap(nullptr, kMapBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        maps_.push_back(m);
        at_ = static_cast<char*>(m);
        end_ = at_ + kMapBytes;
    }
    char* At() const { return at_; }
    void Add(const char* name, Kind kind) {
        const std::size_t len = std::strlen(name) + 1;  // at most NAME_MAX + 1
        *at_ = char(kind);
        std::memcpy(at_ + 1, name, len);
        at_ += 1 + len;
    }

private:
    std::unique_ptr<char[]> first_;
    std::vector<void*> maps_;
    char* at_;
    char* end_;
};

// A part of a folder's reading: entries one after the other from begin;
// decoded into the folders and the files that match the pattern, each
// sorted into a run.
struct Batch {
    explicit Batch(char* at) : begin(at) {}
    char* begin;
    std::size_t count = 0;  // entries
    std::size_t asks = 0;  // entries that take a status call
    bool sortHere = false;  // sorted by whoever gives it its types
    bool typed = false, sorted = false;  // under the parts' lock
    Run folders, files;
    void Added(Kind kind) {
        ++count;
        if (kind == Kind::Link || kind == Kind::Unknown) ++asks;
    }
    // The status calls; takes nothing from the heap, so that several
    // threads do them at once without meeting in the allocator (the shell
    // runs with one malloc arena).
    void Types(int dfd) {
        if (asks == 0) return;
        char* at = begin;
        for (std::size_t i = 0; i < count; ++i) {
            char& kindByte = *at;
            const char* name = at + 1;
            at += 2 + std::strlen(name);
            Kind kind = Kind(kindByte);
            if (kind != Kind::Link && kind != Kind::Unknown) continue;
            struct stat st;
            if (::fstatat(dfd, name, &st, 0) == 0)
                kind = S_ISDIR(st.st_mode) ? Kind::Folder : S_ISREG(st.st_mode) ? Kind::File : Kind::None;
            else
                kind = kind == Kind::Link ? Kind::AbsentFile : Kind::None;
            kindByte = char(kind);
        }
    }
    // The folders and the files that match the pattern, decoded and keyed
    // onto the ends of the runs given.
    void Decode(bool wantFolders, bool wantFiles, const QString& pattern, Run& toFolders, Run& toFiles) {
        const char* at = begin;
        for (std::size_t i = 0; i < count; ++i) {
            const Kind kind = Kind(*at);
            const std::string_view raw(at + 1, std::strlen(at + 1));
            at += 2 + raw.size();
            const bool folder = kind == Kind::Folder;
            if (folder ? !wantFolders : (!wantFiles || (kind != Kind::File && kind != Kind::AbsentFile)))
                continue;
            QString name = DecodeNativeName(raw);
            if (folder) {
                toFolders.push_back(KeyOf(std::move(name)));
            } else if (MatchesPattern(name, pattern)) {
                toFiles.push_back(KeyOf(std::move(name)));
                toFiles.back().present = kind == Kind::File;
            }
        }
    }
    // Decoded into runs of its own, sorted.
    void Sort(bool wantFolders, bool wantFiles, const QString& pattern) {
        Decode(wantFolders, wantFiles, pattern, folders, files);
        std::sort(folders.begin(), folders.end(), Before);
        std::sort(files.begin(), files.end(), Before);
    }
};

// A folder is read in parts, worked on beside the reading by up to kHelpers
// short threads (one a spare CPU) and the caller once it has read the
// folder, so that reading, status calls and sorting overlap. A part holds up
// to kBatchNames names, decoded and sorted where its types are found; or
// fewer where kBatchAsks of them take a status call (a folder of links, such
// as the Programs folder, costs one an entry: a microsecond and more, three
// when the link was never followed): only the calls are made beside the
// reading, and the caller decodes and sorts the part, in order, once they
// are done.
constexpr std::size_t kBatchNames = 16384;
constexpr std::size_t kBatchAsks = 256;
constexpr std::size_t kHelpers = 3;

// The parts read, for the helpers and the caller.
class Parts {
public:
    Parts(int dfd, bool wantFolders, bool wantFiles, const QString& pattern)
        : dfd_(dfd), wantFolders_(wantFolders), wantFiles_(wantFiles), pattern_(pattern) {}
    void Put(Batch* b) {
        {
            const std::lock_guard<std::mutex> lock(m_);
            pending_.push_back(b);
        }
        changed_.notify_all();
    }
    // No more parts come.
    void Close() {
        {
            const std::lock_guard<std::mutex> lock(m_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // Works on the parts not yet taken: with wait, until the parts are
    // closed (a helper on its own thread), else while there are some.
    void Work(bool wait) {
        while (Batch* b = Take(wait)) Type(b);
    }
    // A part with its types found: typed here when no helper has taken it
    // yet; while a helper works on it, the last part not yet taken is typed
    // here meanwhile. True when it is sorted too.
    bool Typed(Batch* b) {
        std::unique_lock<std::mutex> lock(m_);
        while (!b->typed) {
            const auto at = std::find(pending_.begin(), pending_.end(), b);
            if (at == pending_.end() && pending_.empty()) {
                changed_.wait(lock);
                continue;
            }
            Batch* here = at != pending_.end() ? b : pending_.back();
            pending_.erase(at != pending_.end() ? at : pending_.end() - 1);
            lock.unlock();
            Type(here);
            lock.lock();
        }
        return b->sorted;
    }

private:
    void Type(Batch* b) {
        b->Types(dfd_);
        if (b->sortHere) b->Sort(wantFolders_, wantFiles_, pattern_);
        {
            const std::lock_guard<std::mutex> lock(m_);
            b->typed = true;
            b->sorted = b->sortHere;
        }
        changed_.notify_all();
    }
    Batch* Take(bool wait) {
        std::unique_lock<std::mutex> lock(m_);
        if (wait) changed_.wait(lock, [this] { return closed_ || !pending_.empty(); });
        if (pending_.empty()) return nullptr;
        Batch* b = pending_.front();
        pending_.pop_front();
        return b;
    }
    const int dfd_;
    const bool wantFolders_, wantFiles_;
    const QString& pattern_;
    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Batch*> pending_;
    bool closed_ = false;
};

std::size_t SpareCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
    return std::size_t(std::max(0, CPU_COUNT(&cpus) - 1));
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The stamp of a folder's status: the entries change the modification time;
// a change of access rights the status time; another folder at that path
// the inode.
qint64 StampOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return quint64(t.tv_sec) * 1000000000u + quint64(t.tv_nsec); };
    quint64 h = ns(st.st_mtim);
    h = h * 0x9E3779B97F4A7C15u ^ ns(st.st_ctim);
    h = h * 0x9E3779B97F4A7C15u ^ quint64(st.st_ino);
    h = h * 0x9E3779B97F4A7C15u ^ quint64(st.st_dev);
    return qint64(h);
}

// The status of what each link (or entry of unknown type) of an open folder
// names, as a listing asks for it, with nothing taken from the heap: the
// names are read into a buffer on the stack.
void WarmEntries(int dfd) {
    alignas(struct dirent64) char buf[8192];
    for (;;) {
        const ssize_t n = ::getdents64(dfd, buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.' || (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)) continue;
            struct stat st;
            ::fstatat(dfd, e->d_name, &st, 0);
        }
    }
}

// How often a reading ahead is looked at until it is done and joined.
constexpr int kReapMs = 16;

// The root gives empty text, which ends the climb in CurrentFolder. "C:\A\B" has its last
// backslash at 4 and gives "C:\A"; "C:\A" has it at 2 and gives "C:\", keeping the backslash a
// root needs.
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

// Works on bytes, not characters, because one character may be escaped as several: "\xc3\xa9"
// becomes two bytes that only together decode to one letter. An escape that is cut short or not
// hexadecimal is copied as it stands.
QString LinuxFileSystem::UnescapeLabel(const QString& name) {
    QByteArray out;
    const QByteArray in = name.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                // Three here and one from the loop step over the four characters of the escape.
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
    // The root itself is not looked up, so a path without components reports exists even if the
    // drive's folder is gone; callers still test the native path.
    Located out{QString(parsed->drive) + ":\\", root, true};
    for (const QString& c : parsed->components) {
        QString name = c;
        // After the first miss the remaining components are kept as typed, without searching. With
        // only "Docs" on disk, "c:\docs\new\a.txt" ends in "Docs\new\a.txt" and exists is false.
        if (out.exists) {
            const QString found = MatchEntry(out.native, c);
            if (found.isEmpty())
                out.exists = false;
            else
                name = found;
        }
        // A drive mapped to "/" would otherwise produce "//name".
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
    JoinReadAhead();
    const auto at = Locate(path);
    if (!at || !at->exists) throw Error(errPathNotFound, "Path not found");
    // Declared before the threads, so that they are joined before the
    // folder they read is closed.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(Native(at->native).constData()));
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) throw Error(errPathNotFound, "Path not found");
        throw Error(errPathFileAccess, "Path/File access error");
    }
    const int dfd = ::dirfd(dir.get());
    const bool wantFolders = folders != nullptr, wantFiles = files != nullptr;
    static const std::size_t spare = std::min(SpareCpus(), kHelpers);
    Entries entries;
    std::vector<std::unique_ptr<Batch>> batches;
    Parts parts(dfd, wantFolders, wantFiles, pattern);
    const std::thread::id caller = std::this_thread::get_id();
    // Declared after the entries and parts they take: joined before those go.
    std::vector<std::unique_ptr<ShortThread>> helpers;
    // On its own thread a helper waits for parts until the reading ends; run
    // on the caller's (where no thread could be made) it does what is there.
    const auto help = [&] { parts.Work(std::this_thread::get_id() != caller); };
    // Closes the parts, also when the reading fails, so that the helpers end
    // before they are joined.
    struct Closer {
        Parts& parts;
        ~Closer() { parts.Close(); }
    } const closer{parts};
    auto batch = std::make_unique<Batch>(entries.At());
    const auto next = [&] {
        batches.push_back(std::move(batch));
        parts.Put(batches.back().get());
        if (helpers.size() < spare) helpers.push_back(std::make_unique<ShortThread>(help));
        batch = std::make_unique<Batch>(entries.At());
    };
    while (dirent* e = ::readdir(dir.get())) {
        if (e->d_name[0] == '.') continue;  // hidden, and . and ..
        Kind kind;
        if (e->d_type == DT_DIR && wantFolders) kind = Kind::Folder;
        else if (e->d_type == DT_REG && wantFiles) kind = Kind::File;
        else if (e->d_type == DT_LNK) kind = Kind::Link;
        else if (e->d_type == DT_UNKNOWN) kind = Kind::Unknown;
        else continue;  // not asked for; devices, pipes and sockets are neither
        if (!entries.Room()) {
            if (batch->count > 0) next();
            entries.Grow();
            batch->begin = entries.At();
        }
        entries.Add(e->d_name, kind);
        batch->Added(kind);
        if (batch->count == kBatchNames) batch->sortHere = true;
        else if (spare == 0 || batch->asks < kBatchAsks) continue;
        next();
    }
    batches.push_back(std::move(batch));
    parts.Put(batches.back().get());
    parts.Close();
    // The parts not sorted where they were typed are decoded here, in
    // order, each as soon as its types are in (found here where no helper
    // took it), into one run each for the folders and the files.
    Run restFolders, restFiles;
    std::vector<Run> folderRuns, fileRuns;
    for (const auto& b : batches) {
        if (!parts.Typed(b.get())) b->Decode(wantFolders, wantFiles, pattern, restFolders, restFiles);
    }
    helpers.clear();  // joins
    std::sort(restFolders.begin(), restFolders.end(), Before);
    std::sort(restFiles.begin(), restFiles.end(), Before);
    folderRuns.push_back(std::move(restFolders));
    fileRuns.push_back(std::move(restFiles));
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
    return StampOf(st);
}

struct LinuxFileSystem::Ahead {
    UniqueFd dir;
    std::atomic<bool> done{false};
    std::optional<ShortThread> thread;  // last: joined before the folder closes
};

void LinuxFileSystem::ReadAhead(const QString& path) {
    JoinReadAhead();
    if (ahead_) return;
    const auto at = Locate(path);
    if (!at || !at->exists) return;
    UniqueFd dir(::open(Native(at->native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!dir || ::fstat(dir.Get(), &st) != 0) return;
    // Read ahead in this state already: the caches are warm.
    if (aheadStamp_ == StampOf(st)) return;
    aheadStamp_ = StampOf(st);
    ahead_ = std::make_unique<Ahead>();
    ahead_->dir = std::move(dir);
    Ahead* a = ahead_.get();
    a->thread.emplace([a] {
        WarmEntries(a->dir.Get());
        a->done.store(true, std::memory_order_release);
    });
    ReapReadAhead();
}

void LinuxFileSystem::ReapReadAhead() {
    JoinReadAhead();
    // Without an event loop the next listing or reading ahead joins it.
    if (!ahead_ || !QCoreApplication::instance()) return;
    QTimer::singleShot(kReapMs, &reaper_, [this] { ReapReadAhead(); });
}

void LinuxFileSystem::JoinReadAhead() {
    if (ahead_ && ahead_->done.load(std::memory_order_acquire)) ahead_.reset();
}

LinuxFileSystem::~LinuxFileSystem() {
    JoinReadAhead();
    // One still under way (a link into a mount that does not answer) is
    // never waited for: it owns all it uses and ends with the process.
    if (ahead_) (void)ahead_.release();
}

bool LinuxFileSystem::Exists(const QString& path) {
    const auto at = Locate(path);
    struct stat st;
    // The extra lstat covers a drive root, which Locate does not check. A link with a missing
    // target exists here, in line with Scan listing it as a file.
    return at && at->exists && LstatOf(at->native, &st);
}

}  // namespace zem
