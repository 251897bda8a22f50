// The platform operations the shell needs, behind small interfaces.
// One Linux/X11 implementation of each lives in src/platform/linux; tests use
// the recording fakes of tests/fakes. Nothing outside src/platform includes an
// X11, xcb or GIO header.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QMargins>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace zem {

// ---------------------------------------------------------------- registry
// Win32 registry semantics over a typed hive.
using HKEY = std::uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;

// A REG_DWORD's data: four bytes, least significant first, whatever the host.
inline QByteArray DwordBytes(std::uint32_t value) {
    const char bytes[4] = {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF),
                           char(value >> 24 & 0xFF)};
    return QByteArray(bytes, 4);
}
// The number in four such bytes.
inline std::uint32_t DwordValue(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_MORE_DATA = 234;

class Registry {
public:
    virtual ~Registry() = default;
    // Opens an existing key; never creates one.
    virtual long OpenKey(HKEY root, const QString& subkey, HKEY* result) = 0;
    // Opens a key, creating it and its missing parents.
    virtual long CreateKey(HKEY root, const QString& subkey, HKEY* result) = 0;
    // With data == nullptr: reports type and size only. Otherwise copies up
    // to *size bytes into data (ERROR_MORE_DATA when the buffer is short).
    // A missing value reports ERROR_FILE_NOT_FOUND and type REG_NONE.
    virtual long QueryValue(HKEY key, const QString& name, std::uint32_t* type,
                            char* data, std::uint32_t* size) = 0;
    virtual long SetValue(HKEY key, const QString& name, std::uint32_t type,
                          const QByteArray& data) = 0;
    virtual long CloseKey(HKEY key) = 0;
    // RegEnumKey: the names of an open key's direct subkeys, as spelled in
    // the hive; none for an unknown handle (and where a store cannot tell).
    virtual QStringList SubKeyNames(HKEY key) {
        (void)key;
        return {};
    }
    // RegOpenKeyExA: opens an existing key asking for the given access
    // rights (a mask such as KEY_QUERY_VALUE 0x1); options must be 0. The
    // hive has no access control, so by default this is OpenKey; a layer
    // that cannot be written still opens and refuses the writes themselves.
    virtual long OpenKeyEx(HKEY root, const QString& subkey, std::uint32_t options,
                           std::uint32_t access, HKEY* result) {
        (void)access;
        if (options != 0) {
            *result = 0;
            return 87;  // ERROR_INVALID_PARAMETER
        }
        return OpenKey(root, subkey, result);
    }
    // Writes made from BeginBatch to EndBatch may reach the store as one
    // commit at EndBatch; reads in between see them. Only for a run of
    // writes whose failures are not reported one by one (the defaults the
    // start-up writes); a store may also commit each write at once.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
    // Why the last write that failed was refused, in words for the user
    // (the disk is full, the folder is read-only); empty when the store
    // cannot tell.
    virtual QString LastFailure() const { return QString(); }
    // While on, a write that fails is not told to the user by the store (it
    // is still logged): the caller that asked for it tells the user itself.
    virtual void SetCallerTellsFailures(bool on) { (void)on; }
};

// Makes the holder the one that tells the user of failed writes while alive.
class CallerTellsFailures {
public:
    explicit CallerTellsFailures(Registry& registry) : registry_(registry) {
        registry_.SetCallerTellsFailures(true);
    }
    ~CallerTellsFailures() { registry_.SetCallerTellsFailures(false); }
    CallerTellsFailures(const CallerTellsFailures&) = delete;
    CallerTellsFailures& operator=(const CallerTellsFailures&) = delete;

private:
    Registry& registry_;
};

// Holds a registry batch open for its lifetime.
class RegistryBatch {
public:
    explicit RegistryBatch(Registry& registry) : registry_(registry) { registry_.BeginBatch(); }
    ~RegistryBatch() { registry_.EndBatch(); }
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

private:
    Registry& registry_;
};

// Closes a key on every way out of a scope, also when a raise leaves it. It
// holds the variable the key is opened into, so it may be made before the
// open; it then closes whatever the variable holds, also a key never opened.
class KeyCloser {
public:
    KeyCloser(Registry& registry, HKEY& key) : registry_(registry), key_(key) {}
    ~KeyCloser() { registry_.CloseKey(key_); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    Registry& registry_;
    HKEY& key_;
};

// ---------------------------------------------------------------- launcher
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts a program from a command line; returns its process id.
    // Throws zem::Error when nothing can be started. Style: 1 normal,
    // 2 minimised, 3 maximised.
    virtual std::int64_t RunCommandLine(const QString& commandLine, int style) = 0;
    // The "Open" verb on a file, a folder or a URL ("scheme://..."): > 32 on
    // success, 2 no such file, 31 no application.
    virtual int OpenWithAssociation(std::uintptr_t ownerWindow, const QString& file) = 0;
    // The longest command line, in characters, that RunCommandLine can be
    // given here: the boxes a command is typed into hold this much.
    virtual qsizetype CommandLineLimit() = 0;
    // The names a command line can start by name alone, for completing a
    // typed name: the programs on PATH, the App Paths keys and the
    // installed applications' commands. Starts nothing.
    virtual QStringList ProgramNames() { return {}; }
};

// ---------------------------------------------------------------- screen
class Screen {
public:
    virtual ~Screen() = default;
    virtual double Width() = 0;   // twips
    virtual double Height() = 0;  // twips
    virtual double TwipsPerPixelX() = 0;
    virtual double TwipsPerPixelY() = 0;
};

// ---------------------------------------------------------------- clock text
class ClockText {
public:
    virtual ~ClockText() = default;
    // The current time of day (hours, minutes, seconds) in the user's format.
    virtual QString TimeText() = 0;
    // The current date in the user's short date format.
    virtual QString DateText() = 0;
};

// ---------------------------------------------------------------- messages
constexpr int vbNoIcon = 0;
constexpr int vbCritical = 16;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal: returns when the user has closed the box. An empty title means
    // the program's title, "Zembrel".
    virtual void Show(const QString& text, int icon, const QString& title = QString()) = 0;
};

// ---------------------------------------------------------------- process end
class ProcessEnd {
public:
    virtual ~ProcessEnd() = default;
    // Ends the program at once: no unload handler of any form runs.
    [[noreturn]] virtual void EndNow() = 0;
};

// ---------------------------------------------------------------- windows
// How a top-level window of the shell meets the window manager.
enum class WindowRole {
    Hidden,     // never shown (the start-up window)
    Dock,       // the bar: dock type, every desktop, skip taskbar and pager
    Popup,      // menus: borderless, above others, not in the task list
    Borderless, // a plain borderless window (the desktop window)
    ToolWindow, // small title bar with a close box
    Dialog,     // normal managed window with a title bar
};

// A running watch; destroying it ends its calls.
class ChangeWatch {
public:
    virtual ~ChangeWatch() = default;
};

// Other programs' windows and the shell's own window roles.
class Windows {
public:
    virtual ~Windows() = default;
    // Applies a role to a shell window once its native window exists.
    virtual void ApplyRole(QWidget* window, WindowRole role) = 0;
    // Keeps a managed shell window out of task lists and pagers.
    virtual void SkipTaskbar(QWidget* window) = 0;
    // Gives the keyboard focus to a shell window (a dock gets none by itself),
    // and later back to the window that had it before: passing it between
    // the shell's menus keeps that window, and it is given back only while
    // the window (or nothing, once it is hidden) still has it.
    virtual void TakeFocus(QWidget* window) = 0;
    virtual void ReturnFocus(QWidget* window) = 0;

    // --- the window keeper's view of other programs' windows
    // Rectangles and places are in the forms' pixels (logical pixels, as the
    // twips convert to) from the primary monitor's top-left corner; the
    // platform turns them into the window system's own (device) pixels.
    // Foreground window, 0 when there is none.
    virtual std::uintptr_t ForegroundWindow() = 0;
    // Outer (frame) rectangle; false when unknown.
    virtual bool WindowRect(std::uintptr_t window, int* left, int* top, int* right,
                            int* bottom) = 0;
    virtual bool IsZoomed(std::uintptr_t window) = 0;
    // Places another program's window (SetWindowPos semantics: insertAfter 0
    // top, 1 bottom; flags SWP_NOSIZE 0x1, SWP_NOACTIVATE 0x10).
    virtual void SetWindowPos(std::uintptr_t window, std::uintptr_t insertAfter, int x,
                              int y, int cx, int cy, unsigned flags) = 0;
    // The native handle of a shell window (0 when it has none yet).
    virtual std::uintptr_t NativeHandle(QWidget* window) = 0;
    // The frame the window manager put round a shell window (left, top,
    // right, bottom, in the window's own pixels); false while it has none or
    // it is not known yet (before the window is first shown).
    virtual bool FrameExtents(QWidget* window, QMargins* extents) {
        (void)window;
        (void)extents;
        return false;
    }

    // Calls `changed` on the UI thread soon after anything the keeper reads
    // here or from the screen may have changed: the foreground window, its
    // rectangle or state, the stacking order, the screen's size or density;
    // and when a placement held back may be due again. Null when this
    // platform cannot tell: the caller then polls.
    virtual std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) {
        (void)changed;
        return nullptr;
    }
};

// ---------------------------------------------------------------- session
// What the desktop asks of the shell, delivered on the UI thread. The start
// wires these to the forms; an unset one is ignored.
struct SessionEvents {
    // The start menu key (the Super key alone, Ctrl+Esc) or `zembrel --menu`.
    std::function<void()> startMenuKey;
    // Escape while one of the shell's menus is shown.
    std::function<void()> escape;
    // Another program's window became the active one while a menu is shown.
    std::function<void()> otherWindowActive;
    // The session ends from outside (SIGTERM, SIGHUP, the display closing).
    // Expected to end the program.
    std::function<void()> sessionEnds;
};

// ---------------------------------------------------------------- file system
// Drives and folders in Windows paths ("C:\WINDOWS\Start Menu\Programs").
// Names match case-insensitively; hidden (dot) entries are never listed;
// listings come sorted case-insensitively. A folder that cannot be read
// throws zem::Error.
struct DriveInfo {
    QChar letter;   // upper case
    QString label;  // the volume label or the folder's name; may be empty
};

// The folders and the files of one folder, by name, each sorted as the
// listings are.
struct FolderEntries {
    QStringList folders, files;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The drives in letter order.
    virtual std::vector<DriveInfo> Drives() = 0;
    // The process's current drive.
    virtual QChar CurrentDrive() = 0;
    // The current folder of a drive, as a full path ("C:\", "C:\WINDOWS").
    // Throws zem::Error for a drive that does not exist.
    virtual QString CurrentFolder(QChar drive) = 0;
    // Makes a folder the current folder of its drive (the current drive
    // stays). Throws zem::Error when it is no folder.
    virtual void SetCurrentFolder(const QString& path) = 0;
    // The full path of an existing folder, spelled as on disk: drive letter
    // upper case, no trailing backslash except at a root. Throws zem::Error
    // when it is no folder.
    virtual QString FolderPath(const QString& path) = 0;
    // Names of the folders inside a folder.
    virtual QStringList ListFolders(const QString& path) = 0;
    // Names of the files inside a folder that match the patterns (see
    // MatchesPattern in PathRules.h).
    virtual QStringList ListFiles(const QString& path, const QString& pattern) = 0;
    // Whether a file or folder of that path exists.
    virtual bool Exists(const QString& path) = 0;
    // The folders and every file of a folder in one reading.
    virtual FolderEntries ListEntries(const QString& path) {
        FolderEntries out{ListFolders(path), {}};
        out.files = ListFiles(path, QString());
        return out;
    }
    // A stamp of a folder's entries that changes when one is added, removed
    // or renamed (its modification time), for the file lists to reuse a
    // listing within one turn of the event loop. Nothing when it is unknown
    // or the folder cannot be read: its listings are then never reused.
    virtual std::optional<qint64> FolderStamp(const QString&) { return std::nullopt; }
    // Reads a folder's entries ahead of a listing that is likely to follow
    // soon, beside the caller, so that the listing finds the system's caches
    // warm; returns at once. Nothing is kept: every listing reads the folder
    // itself. Does nothing for a folder that cannot be read.
    virtual void ReadAhead(const QString&) {}
};

// ---------------------------------------------------------------- file icons
// The picture the desktop associates with a file (ExtractAssociatedIcon).
class FileIcons {
public:
    virtual ~FileIcons() = default;
    // The icon of a file at its normal size (32 x 32 pixels), by the file's
    // full path as the file lists give it; a null pixmap when there is none.
    // Files of one type give copies of one shared pixmap.
    virtual QPixmap AssociatedIcon(const QString& path) = 0;
};

// ---------------------------------------------------------------- clipboard
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Empties the clipboard; throws zem::Error when it cannot be opened.
    virtual void Empty() = 0;
};

// ---------------------------------------------------------------- memory blocks
// A large block of memory really taken from the system: every byte of it
// has been written. Released when destroyed.
class MemoryBlock {
public:
    virtual ~MemoryBlock() = default;
    virtual std::size_t Size() const = 0;  // bytes
    virtual const char* Data() const = 0;
};

// errOutOfMemory (7) is what a refused block throws.
class MemoryBlocks {
public:
    virtual ~MemoryBlocks() = default;
    // A text of `characters` blanks of two bytes each (0x20, 0x00), every
    // character written. Throws zem::Error (out of memory) when the system
    // cannot give that much without putting the shell or anything else at
    // risk, or when the allocation fails; nothing is held then.
    virtual std::unique_ptr<MemoryBlock> TakeBlanks(std::size_t characters) = 0;
};

// ---------------------------------------------------------------- file lookup
class FileLookup {
public:
    virtual ~FileLookup() = default;
    // Whether an ordinary file of that path (a Windows path through the drive
    // map, or a native one) exists; folders and hidden files do not count.
    virtual bool FileExists(const QString& path) = 0;
};

// ---------------------------------------------------------------- system tray
// Other programs' status icons (network, volume, chat), hosted in an area of
// the bar as square slots in one row, in the order they came.
class Tray {
public:
    virtual ~Tray() = default;
    // Hosts the icons in area (a child widget of the bar), each in a slot of
    // slot x slot logical pixels from the area's left edge; countChanged
    // tells the number of icons whenever it changes (the form sizes the area
    // to it). False, with one stderr line, when no tray can be hosted here
    // (another tray serves the screen, no X server).
    virtual bool Host(QWidget* area, int slot, std::function<void(int count)> countChanged) = 0;
    // Lets the icons go (they wait for the next tray) and gives up the tray.
    virtual void Unhost() = 0;
};

// ---------------------------------------------------------------- task list
// A window of another program as the task list shows it.
struct TaskWindow {
    std::uintptr_t id = 0;
    QString title;           // the window's name; may be empty
    bool active = false;     // the window manager's active window
    bool minimized = false;
    bool maximized = false;  // both ways
    bool attention = false;  // demands attention or carries the urgency hint
};

// The windows a task list shows and what it can do with them: the normal
// windows of other programs (dialogs without an owner too) that the window
// manager lists, not kept off task lists, on the current desktop or on all,
// in the order they first appeared.
class TaskList {
public:
    virtual ~TaskList() = default;
    // The windows now; re-reads only what changed since the last call.
    virtual std::vector<TaskWindow> Windows() = 0;
    // The window's own icon at the size nearest `pixels` square device
    // pixels (scaled to it), else its application's icon; a null pixmap when
    // it has neither.
    virtual QPixmap Icon(std::uintptr_t window, int pixels) = 0;
    // Brings the window to the front and gives it the focus, un-minimising it.
    virtual void Activate(std::uintptr_t window) = 0;
    virtual void Minimize(std::uintptr_t window) = 0;
    virtual void Maximize(std::uintptr_t window) = 0;
    // Un-minimises a minimised window, else lifts its maximised state.
    virtual void Restore(std::uintptr_t window) = 0;
    // Asks the window (through the window manager) to close.
    virtual void Close(std::uintptr_t window) = 0;
    // Calls `changed` on the UI thread, once per burst, after anything
    // Windows() or Icon() gives may have changed. Null when this platform
    // cannot tell.
    virtual std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) = 0;
};

// Everything the forms reach of the platform. Every part is present wherever
// forms run (the real platform and the test fakes supply each; the forms'
// registry refuses a platform without one), so the forms use them unchecked.
struct Platform {
    Registry* registry = nullptr;
    Launcher* launcher = nullptr;
    Screen* screen = nullptr;
    ClockText* clock = nullptr;
    MessageBoxes* messages = nullptr;
    ProcessEnd* processEnd = nullptr;
    Windows* windows = nullptr;
    FileSystem* files = nullptr;
    FileIcons* icons = nullptr;
    Clipboard* clipboard = nullptr;
    MemoryBlocks* memory = nullptr;
    FileLookup* fileLookup = nullptr;
    SessionEvents* session = nullptr;
    Tray* tray = nullptr;
    TaskList* tasks = nullptr;

    // Whether every part is there.
    bool Complete() const {
        return registry && launcher && screen && clock && messages && processEnd && windows &&
               files && icons && clipboard && memory && fileLookup && session && tray &&
               tasks;
    }
};

}  // namespace zem
