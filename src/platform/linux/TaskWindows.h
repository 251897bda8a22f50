// The task list's windows on X11 (EWMH), kept from the session's events.
//
// Which windows: those in _NET_CLIENT_LIST whose type is normal (or dialog
// without WM_TRANSIENT_FOR), without _NET_WM_STATE_SKIP_TASKBAR, on the
// current desktop or on all (_NET_WM_DESKTOP 0xFFFFFFFF, or sticky), the
// shell's own windows excepted; in the order they first appeared in the list.
//
// Events only mark data stale: _NET_CLIENT_LIST, _NET_ACTIVE_WINDOW and
// _NET_CURRENT_DESKTOP on the root, and on each listed window (whose
// PropertyChangeMask the model selects) its name, type, state, desktop,
// hints, transient-for and icon. The next Windows() re-reads the stale parts
// with one batch of pipelined requests; an icon is read only when asked for.
// A window without _NET_WM_ICON shows its application's icon (the desktop
// entry that matches its WM_CLASS, through the lookup the owner sets).
// The owner is told once per burst of events (a zero-time single shot, no
// timer that runs on its own), so an idle shell and 100 quiet windows cost
// nothing.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/X11Session.h"

#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zem {

// ------------------------------------------------------------------ the filter

enum class TaskType { None, Normal, Dialog, Other };

// What the filter looks at of one window.
struct TaskFacts {
    TaskType type = TaskType::None;  // the first type of _NET_WM_WINDOW_TYPE the model knows
    bool transientFor = false;       // WM_TRANSIENT_FOR names a window
    bool skipTaskbar = false;
    bool sticky = false;                // _NET_WM_STATE_STICKY
    std::optional<std::uint32_t> desktop;  // _NET_WM_DESKTOP; none when unset
    bool own = false;                   // one of the shell's own windows
};

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

// Whether a window gets a button. A window without a type is normal, or a
// dialog when it is transient for another (as EWMH reads it); a window
// without a desktop, or with no current desktop known, is on the current one.
bool ShowsOnTaskList(const TaskFacts& facts, std::optional<std::uint32_t> currentDesktop);

// ------------------------------------------------------------------ icons

// One picture of a _NET_WM_ICON: its size and where its pixels start (in
// 32-bit units from the start of the property).
struct IconEntry {
    int width = 0, height = 0;
    std::size_t offset = 0;
};

// The pictures of a _NET_WM_ICON value (width, height, then width x height
// ARGB values, repeated). Stops at the first entry that is empty, larger
// than 1024 on a side or longer than the data.
std::vector<IconEntry> ParseNetWmIcon(const std::uint32_t* data, std::size_t count);

// The picture to draw at `pixels` square device pixels: the one whose larger
// side is nearest, the larger one on a tie (scaling down looks better than
// scaling up); -1 when there is none.
int ChooseIconSize(const std::vector<IconEntry>& entries, int pixels);

// ------------------------------------------------------------------ the model

class TaskWindows : public TaskList {
public:
    explicit TaskWindows(X11Session& session);
    ~TaskWindows() override;
    // The atoms it interns, for asking ahead of it.
    static std::vector<std::string> AtomNames();
    TaskWindows(const TaskWindows&) = delete;
    TaskWindows& operator=(const TaskWindows&) = delete;

    std::vector<TaskWindow> Windows() override;
    QPixmap Icon(std::uintptr_t window, int pixels) override;
    void Activate(std::uintptr_t window) override;
    void Minimize(std::uintptr_t window) override;
    void Maximize(std::uintptr_t window) override;
    void Restore(std::uintptr_t window) override;
    void Close(std::uintptr_t window) override;
    std::unique_ptr<ChangeWatch> WatchChanges(std::function<void()> changed) override;
    // Where the icon of a window without one of its own comes from: its
    // WM_CLASS instance and class to its application's icon.
    void SetApplicationIcons(std::function<QPixmap(const QString&, const QString&)> lookup) {
        appIcon_ = std::move(lookup);
    }

    // The window's own icon picture nearest `pixels`, not scaled; null when
    // it has none.
    QImage OwnIcon(xcb_window_t window, int pixels);
    // One event of the connection (the session hands every event in; tests
    // with a connection of their own call it). True when it made data stale.
    bool HandleEvent(const xcb_generic_event_t* event);
    // Counts the batches of requests Windows() sent: a call while nothing
    // changed sends none.
    std::uint64_t Reads() const { return reads_; }

    struct Atoms {
        xcb_atom_t clientList = 0, active = 0, currentDesktop = 0, name = 0, utf8 = 0, type = 0,
                   typeNormal = 0, typeDialog = 0, state = 0, skipTaskbar = 0, hidden = 0,
                   maxVert = 0, maxHorz = 0, demandsAttention = 0, sticky = 0, desktop = 0,
                   icon = 0, close = 0, changeState = 0;
    };

private:
    struct Entry;
    struct Watch;
    void Stale();
    void Sync();
    void ReadRoot();
    void ReadEntries();
    bool Own(xcb_window_t w) const;
    void SetState(xcb_window_t w, bool add, xcb_atom_t first, xcb_atom_t second);
    Entry* Find(xcb_window_t w);

    X11Session& x_;
    Atoms a_;
    X11Session::Subscription events_, rootProps_;
    std::vector<Watch*> watches_;
    bool notifyPending_ = false;
    std::unique_ptr<QObject> context_;  // parent of the pending single shot

    bool listDirty_ = true, activeDirty_ = true, desktopDirty_ = true;
    std::vector<xcb_window_t> order_;  // first appearance
    std::unordered_map<xcb_window_t, std::unique_ptr<Entry>> entries_;
    std::uint64_t nextOrder_ = 0;
    xcb_window_t active_ = 0;
    std::optional<std::uint32_t> desktop_;
    std::uint32_t ownBase_ = 0, ownMask_ = 0;
    std::uint64_t reads_ = 0;
    std::function<QPixmap(const QString&, const QString&)> appIcon_;
};

}  // namespace zem
