// The XEmbed half of the system tray (the freedesktop system tray protocol):
// the shell owns _NET_SYSTEM_TRAY_S<screen> and announces it with a MANAGER
// client message; a program that sends SYSTEM_TRAY_REQUEST_DOCK gets its
// icon window embedded in a container window of its own, a slot of the
// tray's row (LinuxTray.h) inside the area the bar gives. Icons that unmap, reparent away or die leave at once and the rest
// close up. Balloon messages (_NET_SYSTEM_TRAY_BEGIN_MESSAGE and
// _NET_SYSTEM_TRAY_MESSAGE_DATA) show as a tooltip-style note beside the
// icon for their timeout.
//
// The visual offered (_NET_SYSTEM_TRAY_VISUAL) is a 32-bit one where the
// server has one, so that icons with alpha draw on the bar's colour: with a
// compositing manager running, it blends them; without one, each container
// is rendered off the screen (Composite, manual redirection) and the shell
// paints its pixels over the bar whenever the icon drew (Damage). Without
// those extensions the screen's default visual is offered. The containers
// take the offered visual.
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
