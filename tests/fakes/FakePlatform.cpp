/*
 * Stands in for the operating system in tests: calls are recorded in public fields, answers come
 * from values the test sets, and flags switch failures on. The launcher, icons, memory and folder
 * listings record a call before they can throw, so a test sees failed attempts too. The file
 * system keeps its folders in one map by upper-case path, where each holds its child names and a
 * stamp that is renewed when they change. Hooks run in the middle of a call, so a test can act
 * while the caller waits. FakeShell joins the fakes into one Platform with a form registry over
 * it.
 */
#include "fakes/FakePlatform.h"

#include "platform/PathRules.h"

#include <QCoreApplication>

#include <algorithm>

namespace zem::test {

long FakeRegistry::OpenKey(HKEY root, const QString& subkey, HKEY* result) {
    ++opens;
    return MemoryRegistry::OpenKey(root, subkey, result);
}
long FakeRegistry::CreateKey(HKEY root, const QString& subkey, HKEY* result) {
    ++creates;
    if (failCreate) {
        *result = 0;
        return ERROR_ACCESS_DENIED;
    }
    return MemoryRegistry::CreateKey(root, subkey, result);
}
long FakeRegistry::SetValue(HKEY key, const QString& name, std::uint32_t type,
                            const QByteArray& data) {
    // Counted and named before the failure check, so a refused write still shows in sets and
    // setNames. Names in failSetOf match with their exact case.
    ++sets;
    setNames << name;
    if (failSet || failSetOf.contains(name)) return ERROR_ACCESS_DENIED;
    return MemoryRegistry::SetValue(key, name, type, data);
}
long FakeRegistry::CloseKey(HKEY key) {
    ++closes;
    return MemoryRegistry::CloseKey(key);
}
long FakeRegistry::OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options,
                             std::uint32_t access, HKEY* result) {
    openExCalls.emplace_back(options, access);
    return MemoryRegistry::OpenKeyEx(root, subkey, options, access, result);
}
// Goes straight to the hive data rather than through SetValue, so fixtures leave the counters
// alone and are not stopped by failSet.
void FakeRegistry::Put(const QString& name, std::uint32_t type, const QByteArray& data,
                       const QString& key) {
    Data().Set(key, name, type, data);
}
void FakeRegistry::PutDword(const QString& name, std::uint32_t value) {
    Put(name, REG_DWORD, QByteArray(reinterpret_cast<const char*>(&value), 4));
}
void FakeRegistry::PutString(const QString& name, const QString& text) {
    // The closing zero byte is part of the stored data: "ab" takes three bytes.
    Put(name, REG_SZ, text.toUtf8() + QByteArray(1, '\0'));
}
const HiveValue* FakeRegistry::Find(const QString& name, const QString& key) const {
    // Data() cannot be called on a const object, hence the cast; the lookup itself only reads.
    return const_cast<FakeRegistry*>(this)->Data().Value(key, name);
}

std::int64_t FakeLauncher::RunCommandLine(const QString& commandLine, int style) {
    attempts.push_back({commandLine, style});
    if (failAll || failing.contains(commandLine) || commandLine.trimmed().isEmpty())
        throw Error(errFileNotFound, "File not found");
    // Only starts that succeed get here, so the made-up process ids have no gaps: the first is
    // 1001, the next 1002, however many attempts failed between them.
    runs.push_back({commandLine, style});
    return 1000 + std::int64_t(runs.size());
}

int FakeLauncher::OpenWithAssociation(std::uintptr_t, const QString& file) {
    opens.push_back(file);
    if (whileOpening) whileOpening(file);
    // Read after the hook has run, so whileOpening can still choose the result of this very call.
    return openResult;
}

void FakeMessages::Show(const QString& text, int icon, const QString& title) {
    shown.push_back({text, icon, title});
    if (whileOpen) whileOpen(shown.back());
}

QPixmap FakeIcons::AssociatedIcon(const QString& path) {
    asked.push_back(path);
    if (whileAsked) whileAsked(path);
    if (failAll) throw Error(errUnrecognized, "icon lookup failed");
    const qsizetype dot = path.lastIndexOf('.');
    // A dot that has a separator after it belongs to a folder name: in "C:\a.b\readme" the last
    // dot is at 4 and a backslash follows at 6, so the file has no extension and no icon.
    if (dot < 0 || path.indexOf('\\', dot) >= 0 || path.indexOf('/', dot) >= 0) return QPixmap();
    return byExtension.value(path.mid(dot + 1).toUpper());
}

QPixmap FakeIcons::Solid(QColor color) {
    QPixmap pm(32, 32);
    pm.fill(color);
    return pm;
}

void FakeClipboard::Empty() {
    // A failed call leaves both the text and the count as they were.
    if (fail) throw Error(errUnrecognized, "Can't open Clipboard");
    ++empties;
    text.clear();
}

// ------------------------------------------------------------------ files

namespace {
// "c:/a\b\" becomes "C:\a\b"; empty for anything but a full path.
QString Normal(const QString& path) {
    if (path.size() < 2 || path[1] != ':' || !path[0].isLetter()) return QString();
    // "C:" alone passes and becomes the root "C:\", but a drive-relative path such as "C:a" is
    // refused.
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/') return QString();
    QString out = path[0].toUpper() + QStringLiteral(":\\");
    QString rest = path.mid(2);
    rest.replace('/', '\\');
    // Skipping empty parts drops doubled and trailing separators, so only a root ends in a
    // backslash. "." and ".." are kept as ordinary names.
    const QStringList parts = rest.split('\\', Qt::SkipEmptyParts);
    return out + parts.join('\\');
}
QString Key(const QString& normal) { return normal.toUpper(); }
// Expects a path from Normal. "C:\a\b" gives "C:\a"; "C:\a" has its last backslash at 2 and keeps
// three characters, "C:\"; a root gives an empty string, which ends the climb in AddFolder.
QString Parent(const QString& normal) {
    if (normal.size() <= 3) return QString();
    const qsizetype at = normal.lastIndexOf('\\');
    return at == 2 ? normal.left(3) : normal.left(at);
}
QString LastName(const QString& normal) { return normal.section('\\', -1); }
bool ContainsName(const QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}
void RemoveName(QStringList& names, const QString& name) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; }),
                names.end());
}
}  // namespace

// Stamps are unique across fakes, so that a listing kept for one is never
// taken for another's.
qint64 FakeFileSystem::NextStamp() {
    static qint64 last = 0;
    return ++last;
}

namespace {
QStringList Sorted(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, so the order never
        // depends on the order of adding: "A" comes before "a".
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}
}  // namespace

FakeFileSystem::FakeFileSystem() { AddDrive('C', "drive_c"); }

void FakeFileSystem::AddDrive(QChar letter, const QString& label) {
    letter = letter.toUpper();
    labels_[letter] = label;
    const QString root = QString(letter) + ":\\";
    // Adding a drive again changes its label but keeps its folders. The stamp is left out of the
    // braces, so its default initialiser draws a fresh one.
    if (!Find(root)) folders_[Key(root)] = Folder{root, {}, {}, {}};
}

void FakeFileSystem::RemoveDrive(QChar letter) {
    letter = letter.toUpper();
    labels_.erase(letter);
    // Forgetting the current folder too makes a drive that is added again start at its root.
    current_.erase(letter);
    for (auto it = folders_.begin(); it != folders_.end();)
        it = it->first.startsWith(QString(letter) + ':') ? folders_.erase(it) : std::next(it);
}

// Accepts any case and either slash, and gives null for a missing folder or a path that is not
// full. The pointer survives the adding of other folders, since map entries do not move.
FakeFileSystem::Folder* FakeFileSystem::Find(const QString& path) {
    const QString n = Normal(path);
    if (n.isEmpty()) return nullptr;
    auto it = folders_.find(Key(n));
    return it == folders_.end() ? nullptr : &it->second;
}

void FakeFileSystem::AddFolder(const QString& path) {
    const QString n = Normal(path);
    if (n.isEmpty() || Find(n)) return;
    const QString parent = Parent(n);
    if (parent.isEmpty()) {
        AddDrive(n[0]);
        return;
    }
    // Works down from the nearest folder that exists: with only "C:\" present, adding "C:\a\b"
    // first adds "C:\a". The parent is looked up afterwards because it may have just been made.
    AddFolder(parent);
    Folder* up = Find(parent);
    // Keep the spelling of folders that exist already.
    const QString spelled = ChildPath(up->path, LastName(n));
    if (!ContainsName(up->folders, LastName(n))) up->folders << LastName(n);
    // The parent's entries changed, so a listing kept under its old stamp is out of date.
    up->stamp = NextStamp();
    folders_[Key(n)] = Folder{spelled, {}, {}, {}};
}

void FakeFileSystem::AddFiles(const QString& folder, const QStringList& names) {
    AddFolder(folder);
    Folder* f = Find(folder);
    for (const QString& n : names)
        if (!f->fileKeys.contains(n.toUpper())) {
            // The first spelling wins: adding "A.TXT" after "a.txt" changes neither the list nor
            // the stamp. fileKeys must stay in step with files, as Exists looks only at the keys.
            f->files << n;
            f->fileKeys.insert(n.toUpper());
            f->stamp = NextStamp();
        }
}

void FakeFileSystem::Remove(const QString& path) {
    const QString n = Normal(path);
    if (n.isEmpty()) return;
    const QString key = Key(n);
    // The added backslash keeps the match to whole names, so removing "C:\AB" leaves "C:\ABC"
    // alone.
    for (auto it = folders_.begin(); it != folders_.end();)
        it = (it->first == key || it->first.startsWith(key + '\\')) ? folders_.erase(it) : std::next(it);
    // The path may name a folder or a file, so the name is taken out of both lists. The stamp is
    // renewed even when nothing matched.
    if (Folder* up = Find(Parent(n))) {
        RemoveName(up->folders, LastName(n));
        RemoveName(up->files, LastName(n));
        up->fileKeys.remove(LastName(n).toUpper());
        up->stamp = NextStamp();
    }
}

FakeFileSystem::Folder& FakeFileSystem::Read(const QString& path) {
    Folder* f = Find(path);
    if (!f) throw Error(errPathNotFound, "Path not found");
    // Entries are compared with the stored path, so they need backslashes and no trailing one;
    // only case is ignored.
    for (const QString& u : unreadable)
        if (u.compare(f->path, Qt::CaseInsensitive) == 0)
            throw Error(errPathFileAccess, "Path/File access error");
    return *f;
}

std::vector<DriveInfo> FakeFileSystem::Drives() {
    std::vector<DriveInfo> out;
    for (const auto& [letter, label] : labels_) out.push_back({letter, label});
    return out;
}

QString FakeFileSystem::CurrentFolder(QChar drive) {
    drive = drive.toUpper();
    if (!labels_.count(drive)) throw Error(errDeviceUnavailable, "Device unavailable");
    auto it = current_.find(drive);
    // The folder may have been removed since it was set; the drive's root then stands in, and the
    // old choice counts again if the folder is added back.
    if (it != current_.end() && Find(it->second)) return Find(it->second)->path;
    return QString(drive) + ":\\";
}

void FakeFileSystem::SetCurrentFolder(const QString& path) {
    Folder* f = Find(path);
    if (!f) throw Error(errPathNotFound, "Path not found");
    // Stored paths begin with an upper-case letter, which is the key CurrentFolder looks up.
    current_[f->path[0]] = f->path;
}

QString FakeFileSystem::FolderPath(const QString& path) {
    Folder* f = Find(path);
    if (!f) throw Error(errPathNotFound, "Path not found");
    return f->path;
}

QStringList FakeFileSystem::ListFolders(const QString& path) {
    // Counted before Read, so a listing that throws is included.
    ++folderListings;
    listed << path;
    return Sorted(Read(path).folders);
}

QStringList FakeFileSystem::ListFiles(const QString& path, const QString& pattern) {
    ++fileListings;
    listed << path;
    QStringList out;
    for (const QString& f : Read(path).files)
        if (MatchesPattern(f, pattern)) out << f;
    return Sorted(out);
}

FolderEntries FakeFileSystem::ListEntries(const QString& path) {
    // One reading raises both counts but adds a single entry to listed.
    ++folderListings;
    ++fileListings;
    listed << path;
    const Folder& f = Read(path);
    return {Sorted(f.folders), Sorted(f.files)};
}

// Never throws: a missing and an unreadable folder both give nothing. The call is not counted as a
// listing.
std::optional<qint64> FakeFileSystem::FolderStamp(const QString& path) {
    Folder* f = Find(path);
    if (!f) return std::nullopt;
    for (const QString& u : unreadable)
        if (u.compare(f->path, Qt::CaseInsensitive) == 0) return std::nullopt;
    return f->stamp;
}

bool FakeFileSystem::Exists(const QString& path) {
    const QString n = Normal(path);
    if (n.isEmpty()) return false;
    if (Find(n)) return true;
    // Files have no map entry of their own, so the parent folder's keys are asked. For a missing
    // root the parent is empty and Find gives null.
    Folder* up = Find(Parent(n));
    return up && up->fileKeys.contains(LastName(n).toUpper());
}

namespace {
// Reports a size without any storage behind it, so Data() is null and must not be read. It refers
// back to its FakeMemory, which has to outlive it.
class FakeBlock : public MemoryBlock {
public:
    FakeBlock(FakeMemory& m, std::size_t bytes) : m_(m), bytes_(bytes) {}
    ~FakeBlock() override {
        // Lowered before the hook, so onRelease sees the count without this block.
        --m_.held;
        if (m_.onRelease) m_.onRelease();
    }
    std::size_t Size() const override { return bytes_; }
    const char* Data() const override { return nullptr; }

private:
    FakeMemory& m_;
    std::size_t bytes_;
};
}  // namespace

std::unique_ptr<MemoryBlock> FakeMemory::TakeBlanks(std::size_t characters) {
    sizes.push_back(characters);
    // The refused request is in sizes already and uses up its number: with refuseAt 2 the second
    // request fails and the third succeeds.
    if (refuseAt != 0 && int(sizes.size()) == refuseAt)
        throw Error(errOutOfMemory, "Out of memory");
    ++taken;
    ++held;
    mostHeld = std::max(mostHeld, held);
    return std::make_unique<FakeBlock>(*this, characters * 2);
}

// Destroying the watch ends the subscription, as it takes itself off the owner's list. The task
// list must therefore outlive its watches.
struct FakeTaskList::Watch : ChangeWatch {
    FakeTaskList* owner = nullptr;
    std::function<void()> changed;
    ~Watch() override { std::erase(owner->watches_, this); }
};

std::unique_ptr<ChangeWatch> FakeTaskList::WatchChanges(std::function<void()> changed) {
    auto w = std::make_unique<Watch>();
    w->owner = this;
    w->changed = std::move(changed);
    // The list only borrows the pointer; the caller owns the watch.
    watches_.push_back(w.get());
    return w;
}

void FakeTaskList::Changed() {
    // A handler may add or destroy watches, so the loop runs over a copy and calls only those
    // still listed. A watch added meanwhile waits for the next change.
    const auto now = watches_;
    for (Watch* w : now)
        if (std::find(watches_.begin(), watches_.end(), w) != watches_.end()) w->changed();
}

// The fakes are declared before platform and forms, so they exist when their addresses are taken,
// and forms is destroyed ahead of them.
FakeShell::FakeShell()
    : platform{&registry, &launcher, &screen, &clock, &messages, &processEnd, &windows, &files},
      forms(platform) {
    platform.icons = &icons;
    platform.clipboard = &clipboard;
    platform.memory = &memory;
    platform.fileLookup = &fileLookup;
    platform.tasks = &tasks;
    platform.tray = &tray;
}

bool FakeTray::Host(QWidget* a, int s, std::function<void(int)> countChanged) {
    // A refused call is counted too, but leaves area, slot and changed untouched.
    ++hosts;
    if (refuse) return false;
    area = a;
    slot = s;
    changed = std::move(countChanged);
    return true;
}

void FakeTray::Unhost() {
    ++unhosts;
    area = nullptr;
    // With the callback cleared, SetCount does nothing until the next Host.
    changed = nullptr;
}

FakeShell::~FakeShell() = default;

void FakeShell::Settle() {
    // One pass of each step: events that the collection itself posts wait for the next call.
    QCoreApplication::processEvents();
    forms.CollectGarbage();
}

}  // namespace zem::test
