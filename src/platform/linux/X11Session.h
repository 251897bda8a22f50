// The shell's one X11 session: Qt's connection, the root window and its
// screen, one atom cache, and one native event filter that hands every event
// of the connection to the parts that subscribed. The X parts of the
// platform (window model, placer, styles, struts, key grabs, menu watch,
// single-shell claim, task list, tray) take the session in their
// constructors instead of looking Qt's connection up themselves.
//
//   X11Session& x = ...;                     // the program's one, handed in
//   if (!x.Available()) return;                  // offscreen, Wayland
//   auto sub = x.Subscribe([](const xcb_generic_event_t* e) { ...; return false; });
//   x.SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
//   auto prop = x.OnRootPropertyChanged([&](xcb_atom_t a) { if (a == x.Atom("_NET_CLIENT_LIST")) ... });
//   auto screens = x.OnScreensChanged([&] { ... });
//   auto active = x.OnActiveWindowChanged([&](xcb_window_t w) { ... });
//
// Subscribers are called in the order they subscribed, on the main thread,
// while Qt's event loop delivers the event; one that returns true consumes
// the event (later subscribers and Qt do not see it). A subscription ends
// with its handle, also from inside a call. The root's event mask is set in
// this one place: the bits every part asked for, added to what the
// connection had selected there (Qt's own bits), never taken away.
#pragma once

#include "platform/linux/XcbUtil.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>

class QWindow;

namespace zem {

class X11Session {
public:
    using EventHandler = std::function<bool(const xcb_generic_event_t*)>;

    // A subscription: ends when destroyed or reset. Safe to keep after the
    // session is gone.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept;
        ~Subscription();
        void Reset();
        explicit operator bool() const { return !hub_.expired(); }

    private:
        friend class X11Session;
        struct Hub;
        Subscription(std::weak_ptr<Hub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
        std::weak_ptr<Hub> hub_;
        std::uint64_t id_ = 0;
    };

    // The session over Qt's X connection, made once by the program after
    // the application object and kept until the end; not Available() when
    // Qt runs on another platform (offscreen, Wayland) or has no connection.
    X11Session();

    // A session over a connection the caller owns and keeps open (tests and
    // tools): it installs no Qt filter; the caller hands it events (Feed).
    X11Session(xcb_connection_t* c, int screenNumber);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool Available() const { return conn_ != nullptr; }
    xcb_connection_t* Connection() const { return conn_; }
    xcb_window_t Root() const { return root_; }
    // The screen of the root; null when not Available().
    const xcb_screen_t* Screen() const { return screen_; }
    int ScreenNumber() const { return screenNumber_; }

    // Atoms by name: asked-ahead names cost no round trip, a set interned
    // together costs one.
    xcbutil::AtomCache& Atoms() { return *atoms_; }
    xcb_atom_t Atom(const char* name) { return atoms_->Get(name); }

    // Every event of the connection.
    [[nodiscard]] Subscription Subscribe(EventHandler handler);
    // A property of the root changed (PropertyNotify on the root; the
    // session selects PropertyChangeMask on the root for it).
    [[nodiscard]] Subscription OnRootPropertyChanged(std::function<void(xcb_atom_t)> changed);
    // A monitor was added or removed, the primary one changed, or a
    // screen's geometry or dots per inch changed (Qt's screen signals,
    // wired once).
    [[nodiscard]] Subscription OnScreensChanged(std::function<void()> changed);
    // The window manager names another active window (_NET_ACTIVE_WINDOW;
    // 0: none). The window model tells it whenever a reading of its own
    // finds another window; while anyone listens, the session has the model
    // read the property as soon as its change comes.
    [[nodiscard]] Subscription OnActiveWindowChanged(std::function<void(xcb_window_t)> changed);
    // The active window as the window manager names it now (0: none, or no
    // window model): the model's reading, done again only after an event
    // said the property changed.
    xcb_window_t ActiveWindow();

    // The window model's side of the two above: how to read the active
    // window (empty: no model), and each change it read.
    void SetActiveWindowSource(std::function<xcb_window_t()> read);
    void ActiveWindowChanged(xcb_window_t active);

    // Adds bits to the root's event mask (see above).
    void SelectRootEvents(std::uint32_t bits);

    // Hands one event to the subscribers; true when one consumed it. The Qt
    // session's filter calls it for every event.
    bool Feed(const xcb_generic_event_t* event);
    // Tells the screen subscribers (the Qt session's screen signals call it).
    void ScreensChanged();

    // Sends what was asked to the server.
    void Flush();

    // The program's own window with this X id (one that has a native
    // window), or null.
    static QWindow* OwnWindow(xcb_window_t w);

private:
    void Init(xcb_connection_t* c, int screenNumber);
    void WireQt();
    struct QtLink;

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    const xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::unique_ptr<xcbutil::AtomCache> atoms_;
    std::uint32_t rootMaskAsked_ = 0;  // bits this session added to the root
    bool rootMaskRead_ = false;
    std::shared_ptr<Subscription::Hub> hub_;
    std::function<xcb_window_t()> activeSource_;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;  // interned when first needed
    std::unique_ptr<QtLink> qt_;
};

}  // namespace zem
