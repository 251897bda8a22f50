// Recording fakes of every platform interface, and a shell wired to them.
#pragma once

#include "runtime/Controls.h"
#include "platform/Hive.h"
#include "platform/Platform.h"

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace zem::test {

// The hive in memory, with a count of open handles and failures on demand.
class FakeRegistry : public MemoryRegistry {
public:
    int opens = 0, creates = 0, closes = 0, sets = 0;
    QStringList setNames;  // the value names of every SetValue, in order
    bool failCreate = false;
    bool failSet = false;
    // Value names whose writes fail, as a disk that fills up mid-save.
    QSet<QString> failSetOf;
    // Why a failed write failed, as LastFailure gives it.
    QString failure = "No space left on device";

    long OpenKey(HKEY root, const QString& subkey, HKEY* result) override;
    long CreateKey(HKEY root, const QString& subkey, HKEY* result) override;
    long SetValue(HKEY key, const QString& name, std::uint32_t type,
                  const QByteArray& data) override;
    long CloseKey(HKEY key) override;
    QString LastFailure() const override { return failure; }
    void SetCallerTellsFailures(bool on) override { callerTells = on; }
    bool callerTells = false;
    // Records the options and access rights asked for.
    long OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options, std::uint32_t access,
                   HKEY* result) override;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> openExCalls;  // options, access

    // Raw access for fixtures: HKEY_LOCAL_MACHINE\Software\Zembrel by default.
    void Put(const QString& name, std::uint32_t type, const QByteArray& data,
             const QString& key = "HKEY_LOCAL_MACHINE\\Software\\Zembrel");
    void PutDword(const QString& name, std::uint32_t value);
    void PutString(const QString& name, const QString& text);
    const HiveValue* Find(const QString& name,
                          const QString& key = "HKEY_LOCAL_MACHINE\\Software\\Zembrel") const;
};

struct LaunchCall {
    QString commandLine;
    int style;
};

// The command lines the fake launcher was given, in order.
QStringList Lines(const std::vector<LaunchCall>& calls);

class FakeLauncher : public Launcher {
public:
    std::vector<LaunchCall> runs;
    // Every RunCommandLine call, the failing ones included.
    std::vector<LaunchCall> attempts;
    std::vector<QString> opens;
    // Command lines that fail; failAll makes every start fail.
    QSet<QString> failing;
    bool failAll = false;
    int openResult = 42;
    // Runs inside each OpenWithAssociation call.
    std::function<void(const QString&)> whileOpening;

    // What the boxes a command is typed into may hold.
    qsizetype commandLineLimit = 256 * 1024;

    std::int64_t RunCommandLine(const QString& commandLine, int style) override;
    int OpenWithAssociation(std::uintptr_t ownerWindow, const QString& file) override;
    qsizetype CommandLineLimit() override { return commandLineLimit; }
    // What ProgramNames gives.
    QStringList programNames;
    QStringList ProgramNames() override { return programNames; }
};

class FakeScreen : public Screen {
public:
    double widthPx = 1024, heightPx = 768, tpp = 15;
    double Width() override { return widthPx * tpp; }
    double Height() override { return heightPx * tpp; }
    double TwipsPerPixelX() override { return tpp; }
    double TwipsPerPixelY() override { return tpp; }
};

class FakeClock : public ClockText {
public:
    QString time = "12:00:00";
    QString date = "22/12/2026";
    bool failDate = false;  // fault injection for start-up error paths
    QString TimeText() override { return time; }
    QString DateText() override {
        if (failDate) throw Error(errUnrecognized, "clock failed");
        return date;
    }
};

struct MessageCall {
    QString text;
    int icon;
    QString title;
};

// The texts the fake message boxes showed, in order.
QStringList Texts(const std::vector<MessageCall>& shown);

class FakeMessages : public MessageBoxes {
public:
    std::vector<MessageCall> shown;
    // Runs while the (modal) box is "open".
    std::function<void(const MessageCall&)> whileOpen;
    void Show(const QString& text, int icon, const QString& title) override;
};

// Ending the program unwinds the test instead.
struct ProgramEnded {};

class FakeProcessEnd : public ProcessEnd {
public:
    int ends = 0;
    [[noreturn]] void EndNow() override {
        ++ends;
        throw ProgramEnded{};
    }
};

struct PlaceCall {
    std::uintptr_t window, insertAfter;
    int x, y, cx, cy;
    unsigned flags;
};

class FakeWindows : public Windows {
public:
    std::vector<std::pair<QWidget*, WindowRole>> roles;
    int focusTaken = 0, focusReturned = 0;
    std::uintptr_t foreground = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool rectKnown = true;
    bool zoomed = false;
    std::vector<PlaceCall> placements;

    void ApplyRole(QWidget* window, WindowRole role) override { roles.emplace_back(window, role); }
    std::vector<QWidget*> skipTaskbar;
    void SkipTaskbar(QWidget* window) override { skipTaskbar.push_back(window); }
    void TakeFocus(QWidget*) override { ++focusTaken; }
    void ReturnFocus(QWidget*) override { ++focusReturned; }
    std::uintptr_t ForegroundWindow() override { return foreground; }
    bool WindowRect(std::uintptr_t, int* l, int* t, int* r, int* b) override {
        if (!rectKnown) return false;
        *l = left, *t = top, *r = right, *b = bottom;
        return true;
    }
    bool IsZoomed(std::uintptr_t) override { return zoomed; }
    void SetWindowPos(std::uintptr_t w, std::uintptr_t after, int x, int y, int cx, int cy,
                      unsigned flags) override {
        placements.push_back({w, after, x, y, cx, cy, flags});
    }
    std::uintptr_t NativeHandle(QWidget* window) override {
        return reinterpret_cast<std::uintptr_t>(window);
    }
};

// Drives and folders in memory. Paths are Windows paths; names match
// case-insensitively and keep the spelling they were added with.
class FakeFileSystem : public FileSystem {
public:
    FakeFileSystem();  // drive C: labelled "drive_c" with an empty root
    // Adds a drive (its root folder too); the label may be empty.
    void AddDrive(QChar letter, const QString& label = QString());
    void RemoveDrive(QChar letter);
    // Adds a folder and any missing folders above it.
    void AddFolder(const QString& path);
    // Adds files inside a folder (made when missing).
    void AddFiles(const QString& folder, const QStringList& names);
    // Removes a folder with everything inside it, or a file.
    void Remove(const QString& path);
    // Folders (full paths, any case) whose listing fails.
    QStringList unreadable;
    QChar currentDrive = 'C';
    // Listings made, folders and files (a reading of both counts in each).
    int folderListings = 0, fileListings = 0;
    // The folder of every listing or reading, as asked for.
    QStringList listed;
    // The folders read ahead, as asked for.
    QStringList readAhead;

    std::vector<DriveInfo> Drives() override;
    QChar CurrentDrive() override { return currentDrive; }
    QString CurrentFolder(QChar drive) override;
    void SetCurrentFolder(const QString& path) override;
    QString FolderPath(const QString& path) override;
    QStringList ListFolders(const QString& path) override;
    QStringList ListFiles(const QString& path, const QString& pattern) override;
    bool Exists(const QString& path) override;
    FolderEntries ListEntries(const QString& path) override;
    // Changes with every entry added or removed; nothing while unreadable.
    std::optional<qint64> FolderStamp(const QString& path) override;
    void ReadAhead(const QString& path) override { readAhead << path; }

private:
    static qint64 NextStamp();
    struct Folder {
        QString path;  // as spelled
        QStringList folders, files;
        QSet<QString> fileKeys;  // upper case
        qint64 stamp = NextStamp();
    };
    Folder* Find(const QString& path);
    Folder& Read(const QString& path);
    std::map<QString, Folder> folders_;  // by upper-case path
    std::map<QChar, QString> labels_;
    std::map<QChar, QString> current_;
};

// Icons by the file's extension (upper-cased, without the dot): each
// extension in byExtension gets its own picture; every other file has none.
// Records every path asked for.
class FakeIcons : public FileIcons {
public:
    std::vector<QString> asked;
    QHash<QString, QPixmap> byExtension;
    bool failAll = false;  // throws zem::Error, as a broken icon lookup would
    // Runs inside each lookup (a handler that runs meanwhile, in tests).
    std::function<void(const QString&)> whileAsked;
    QPixmap AssociatedIcon(const QString& path) override;
    // A 32 x 32 picture of one colour, for byExtension.
    static QPixmap Solid(QColor color);
};

class FakeClipboard : public Clipboard {
public:
    QString text = "something copied";
    int empties = 0;
    bool fail = false;
    void Empty() override;
};

// Memory blocks that take nothing real: each block is recorded, and the
// system can be told to refuse the block numbered refuseAt (1 the first).
class FakeMemory : public MemoryBlocks {
public:
    int taken = 0;      // blocks handed out so far
    int held = 0;       // blocks not yet released
    int mostHeld = 0;   // the most held at one time
    int refuseAt = 0;   // 0: never refuse
    std::vector<std::size_t> sizes;  // characters of each block asked for
    std::function<void()> onRelease;
    std::unique_ptr<MemoryBlock> TakeBlanks(std::size_t characters) override;
};

class FakeFiles : public FileLookup {
public:
    QSet<QString> existing;  // paths as the caller spells them
    QStringList asked;
    bool FileExists(const QString& path) override {
        asked << path;
        return existing.contains(path);
    }
};

struct TaskCall {
    QString action;  // "Activate", "Minimize", "Maximize", "Restore", "Close"
    std::uintptr_t window;
};

// Windows as a test sets them; Changed() tells the watches, as the platform
// does after an event. Records every action.
class FakeTaskList : public TaskList {
public:
    std::vector<TaskWindow> windows;
    QHash<std::uintptr_t, QPixmap> icons;  // by window; others have none
    std::vector<TaskCall> calls;
    int reads = 0;           // calls of Windows()
    std::vector<int> iconSizesAsked;

    void Changed();
    std::size_t Watches() const { return watches_.size(); }

    std::vector<TaskWindow> Windows() override {
        ++reads;
        return windows;
    }
    QPixmap Icon(std::uintptr_t window, int pixels) override {
        iconSizesAsked.push_back(pixels);
        return icons.value(window);
    }
    void Activate(std::uintptr_t w) override { calls.push_back({"Activate", w}); }
    void Minimize(std::uintptr_t w) override { calls.push_back({"Minimize", w}); }
    void Maximize(std::uintptr_t w) override { calls.push_back({"Maximize", w}); }
    void Restore(std::uintptr_t w) override { calls.push_back({"Restore", w}); }
    void Close(std::uintptr_t w) override { calls.push_back({"Close", w}); }
    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override;

private:
    struct Watch;
    std::vector<Watch*> watches_;
};

// The whole fake platform and a form registry over it.
// A tray that hosts nothing itself: it records what the bar gives it, and a
// test sets the number of icons (SetCount) as programs would dock.
class FakeTray : public Tray {
public:
    QWidget* area = nullptr;
    int slot = 0;
    int hosts = 0, unhosts = 0;
    bool refuse = false;  // another tray serves the screen
    std::function<void(int)> changed;
    bool Host(QWidget* a, int s, std::function<void(int)> countChanged) override;
    void Unhost() override;
    void SetCount(int count) {
        if (changed) changed(count);
    }
};

struct FakeShell {
    FakeRegistry registry;
    FakeLauncher launcher;
    FakeScreen screen;
    FakeClock clock;
    FakeMessages messages;
    FakeProcessEnd processEnd;
    FakeWindows windows;
    FakeFileSystem files;
    FakeIcons icons;
    FakeClipboard clipboard;
    FakeMemory memory;
    FakeFiles fileLookup;
    SessionEvents session;
    FakeTray tray;
    FakeTaskList tasks;
    Platform platform;
    FormRegistry forms;

    FakeShell();
    ~FakeShell();
    // Lets queued work (freeing unloaded forms) run.
    void Settle();
};

}  // namespace zem::test
