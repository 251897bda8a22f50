// The XEmbed half of the system tray (the freedesktop system tray protocol):
// the shell owns _NET_SYSTEM_TRAY_S<screen> and announces it with a MANAGER
// client message; a program that sends SYSTEM_TRAY_REQUEST_DOCK gets its
// icon window embedded in a container window of its own, a slot of the
// tray's row (LinuxTray.h) inside the area the bar gives. Icons that unmap, reparent away or die leave at once and the rest
// close up. Balloon messages (_NET_SYSTEM_TRAY_BEGIN_MESSAGE and
// _NET_SYSTEM_TRAY_MESSAGE_DATA) show as a tooltip-style note beside the
// icon for their timeout.
//
// The visual offered (_NET_SYSTEM_TRAY_VISUAL) is the screen's default one;
// a 32-bit visual is offered only while a compositing manager runs
// (_NET_WM_CM_S<screen> owned), since without one an icon's transparent
// pixels would show whatever lay in the window's memory rather than the
// bar's colour. The containers then take the same visual.
//
// When the tray is given up (the bar unloads for mini mode, the program
// ends) the icons go back to the root window unmapped and the selection is
// released, so the programs dock again with the next tray they see.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zem {

class TrayRow;
class X11Session;

class XEmbedTray {
public:
    XEmbedTray(X11Session& x11, TrayRow& row);
    ~XEmbedTray();
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    // Takes the selection once the row has its area; says on stderr why not
    // (no X server, another tray serves the screen).
    void Start();
    // Lets the icons go and gives the selection up.
    void Stop();

    // The icons embedded now, in slot order (their own windows).
    std::vector<std::uint32_t> Icons() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace zem
