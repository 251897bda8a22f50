// The StatusNotifierItem half of the system tray, on the session bus: the
// shell serves org.kde.StatusNotifierWatcher when nobody does (else it uses
// the one that runs), registers as a host and shows each item in a slot of
// the tray's row (LinuxTray.h): its IconName from the icon theme (or from
// its IconThemePath) or its IconPixmap at the slot's size, its overlay, its
// attention icon while NeedsAttention, nothing while Passive, its ToolTip.
// It follows NewIcon, NewAttentionIcon, NewOverlayIcon, NewStatus,
// NewToolTip and NewTitle. A left click calls Activate (or opens the menu
// of an ItemIsMenu item), a middle click SecondaryActivate, the wheel
// Scroll, a right click opens the item's com.canonical.dbusmenu menu, or
// calls ContextMenu when it has none. Items that leave the bus are removed.
// Everything is asynchronous: no call waits for an item's answer.
//
// Without a session bus this half is off, with one stderr line.
#pragma once

#include <memory>

namespace zem {

class TrayRow;

class StatusNotifierHost {
public:
    explicit StatusNotifierHost(TrayRow& row);
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost&) = delete;
    StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

    // Shows the items in the row's area; the watcher, once served, stays
    // for the program's life, so that items stay registered while the bar
    // is away (mini mode).
    void Start();
    void Stop();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Connects to the session bus, for a short thread at start-up. The first
// widget asks for the bus (Qt's accessibility bridge), and so does the
// tray; both wait until the connection is made, or until libdbus has found
// that there is none. Made ahead, meanwhile the fonts are read and the forms
// are built, it is ready when they ask. Callable from any thread: the
// connection itself lives on Qt's D-Bus thread.
void ConnectSessionBus();

}  // namespace zem
