/*
 * Wraps one X connection and fans its events out to subscribers. Events enter through Feed, from
 * Qt's native filter or from the caller that owns the connection, and go first to the event
 * handlers; an unconsumed property change of the root then goes on to the root property listeners.
 * Subscribers live in a shared Hub to which each Subscription handle holds only a weak pointer, so
 * handles and session may end in either order. Without a usable connection conn_ stays null, yet
 * subscribing still works and the atom cache still exists.
 */
#include "platform/linux/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zem {

// ------------------------------------------------------------------ subscribers

struct X11Session::Subscription::Hub {
    // One subscriber. Each dispatcher tests the handler it is about to call, since the ones not
    // set are empty and calling an empty std::function throws.
    struct Entry {
        std::uint64_t id;
        EventHandler event;                            // or
        std::function<void(xcb_atom_t)> rootProperty;  // or
        std::function<void()> screens;                 // or
        std::function<void(xcb_window_t)> active;
    };
    // Shared pointers, so that the copy made in Each keeps a handler alive while it runs, even
    // when it removes itself.
    std::vector<std::shared_ptr<Entry>> entries;
    // Ids are not reused, so a stale id cannot match a later entry; 0 stays the id of an empty
    // handle.
    std::uint64_t next = 1;

    std::uint64_t Add(Entry e) {
        e.id = next++;
        entries.push_back(std::make_shared<Entry>(std::move(e)));
        return entries.back()->id;
    }
    void Remove(std::uint64_t id) {
        std::erase_if(entries, [id](const auto& e) { return e->id == id; });
    }
    bool Has(std::uint64_t id) const {
        return std::any_of(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
    }
    bool HasActive() const {
        return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return bool(e->active); });
    }
    // Calls f on each entry that is still subscribed when its turn comes: a
    // call may end others' subscriptions, or its own, or add new ones (those
    // see the next event). Stops when f returns true.
    template <class F>
    bool Each(F f) {
        // Walks a copy, as calls may change entries. With 1, 2, 3 subscribed, if 1 ends 2 and adds
        // 4, then 2 fails Has and is skipped, 3 is called, and 4 waits for the next event.
        const auto now = entries;
        for (const auto& e : now)
            if (Has(e->id) && f(*e)) return true;
        return false;
    }
};

// Ends the subscription held so far before taking over the other one; merely overwriting hub_
// would leave the old handler in the hub with no handle to remove it.
X11Session::Subscription& X11Session::Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        Reset();
        hub_ = std::move(o.hub_);
        id_ = o.id_;
        o.hub_.reset();
    }
    return *this;
}

X11Session::Subscription::~Subscription() { Reset(); }

// Does nothing once the session is gone or on a second call, because the weak pointer no longer
// locks.
void X11Session::Subscription::Reset() {
    if (auto hub = hub_.lock()) hub->Remove(id_);
    hub_.reset();
}

// ------------------------------------------------------------------ Qt wiring

namespace {

// The screen of a display name (":0.1" -> 1); 0 when it names none.
int ScreenOfDisplayName(const char* display) {
    if (!display) return 0;
    const char* colon = std::strrchr(display, ':');
    if (!colon) return 0;
    // Searched from the last colon on, so dots in a host name do not count: "a.b:0" gives 0,
    // "a.b:10.2" gives 2.
    const char* dot = std::strchr(colon, '.');
    return dot ? std::atoi(dot + 1) : 0;
}

}  // namespace

// The one native event filter and the screen signals of Qt's session.
struct X11Session::QtLink : QAbstractNativeEventFilter {
    X11Session* session = nullptr;
    // Destroyed with the link, which cuts the connections whose lambdas use the session.
    QObject context;  // parent of the screen connections
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        return session->Feed(static_cast<const xcb_generic_event_t*>(message));
    }
    void WatchScreen(QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &context, [this] { session->ScreensChanged(); });
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context,
                         [this] { session->ScreensChanged(); });
    }
    ~QtLink() override {
        // The application object may already be gone when the program ends.
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }
};

X11Session::X11Session() : hub_(std::make_shared<Subscription::Hub>()) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        // Atoms() dereferences the cache unchecked, so there has to be one even without a
        // connection.
        atoms_ = std::make_unique<xcbutil::AtomCache>(nullptr);
        return;
    }
    Init(x11->connection(), ScreenOfDisplayName(std::getenv("DISPLAY")));
    WireQt();
}

X11Session::X11Session(xcb_connection_t* c, int screenNumber)
    : hub_(std::make_shared<Subscription::Hub>()) {
    Init(c, screenNumber);
}

// Members go in reverse order of declaration: qt_ is the last one, so the filter and the screen
// connections end while the hub and the atoms still exist.
X11Session::~X11Session() = default;

void X11Session::Init(xcb_connection_t* c, int screenNumber) {
    atoms_ = std::make_unique<xcbutil::AtomCache>(c);
    if (!c || xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops when the screens run out: asking for screen 1 of a display with one screen leaves rem
    // at 0, and the fallback below takes screen 0.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        // A screen the display does not have: the first one.
        it = xcb_setup_roots_iterator(xcb_get_setup(c));
        screenNumber = 0;
        if (!it.rem) return;
    }
    // Set only once a screen is found, so Available() also promises a root and a screen.
    conn_ = c;
    screen_ = it.data;
    root_ = it.data->root;
    screenNumber_ = screenNumber;
}

void X11Session::WireQt() {
    qt_ = std::make_unique<QtLink>();
    // Set before the filter is installed, since the filter uses it unchecked.
    qt_->session = this;
    QCoreApplication::instance()->installNativeEventFilter(qt_.get());
    for (QScreen* s : QGuiApplication::screens()) qt_->WatchScreen(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &qt_->context, [this](QScreen* s) {
        qt_->WatchScreen(s);
        ScreensChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &qt_->context,
                     [this] { ScreensChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &qt_->context,
                     [this] { ScreensChanged(); });
}

// ------------------------------------------------------------------ events

X11Session::Subscription X11Session::Subscribe(EventHandler handler) {
    Subscription::Hub::Entry e{};
    e.event = std::move(handler);
    return Subscription(hub_, hub_->Add(std::move(e)));
}

X11Session::Subscription X11Session::OnRootPropertyChanged(std::function<void(xcb_atom_t)> changed) {
    SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    Subscription::Hub::Entry e{};
    e.rootProperty = std::move(changed);
    return Subscription(hub_, hub_->Add(std::move(e)));
}

X11Session::Subscription X11Session::OnScreensChanged(std::function<void()> changed) {
    Subscription::Hub::Entry e{};
    e.screens = std::move(changed);
    return Subscription(hub_, hub_->Add(std::move(e)));
}

X11Session::Subscription X11Session::OnActiveWindowChanged(std::function<void(xcb_window_t)> changed) {
    // Its changes come as property changes of the root.
    SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    Subscription::Hub::Entry e{};
    e.active = std::move(changed);
    return Subscription(hub_, hub_->Add(std::move(e)));
}

xcb_window_t X11Session::ActiveWindow() { return activeSource_ ? activeSource_() : 0; }

void X11Session::SetActiveWindowSource(std::function<xcb_window_t()> read) {
    activeSource_ = std::move(read);
}

void X11Session::ActiveWindowChanged(xcb_window_t active) {
    // Keeps the hub alive through the loop even if a call destroys the session.
    const auto hub = hub_;
    hub->Each([active](const Subscription::Hub::Entry& e) {
        if (e.active) e.active(active);
        return false;
    });
}

bool X11Session::Feed(const xcb_generic_event_t* event) {
    if (!event) return false;
    const auto hub = hub_;  // a call may end the session's last user
    if (hub->Each([event](const Subscription::Hub::Entry& e) { return e.event && e.event(event); }))
        return true;
    // The top bit marks events sent by another client with SendEvent: 156 & 0x7f is 28,
    // PropertyNotify, so these count too.
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // Without a connection root_ is 0, which must not match an event whose window is 0.
        if (p->window == root_ && root_) {
            // The window model, an event subscriber, has marked the
            // property stale by now: its reading tells the listeners when
            // the window is another one.
            if (activeSource_ && hub->HasActive()) {
                if (activeAtom_ == XCB_ATOM_NONE) activeAtom_ = Atom("_NET_ACTIVE_WINDOW");
                // The result is dropped on purpose: listeners are told through
                // ActiveWindowChanged, which the reading itself leads to.
                if (p->atom == activeAtom_) activeSource_();
            }
            hub->Each([p](const Subscription::Hub::Entry& e) {
                if (e.rootProperty) e.rootProperty(p->atom);
                return false;
            });
        }
    }
    return false;
}

void X11Session::ScreensChanged() {
    const auto hub = hub_;
    hub->Each([](const Subscription::Hub::Entry& e) {
        if (e.screens) e.screens();
        return false;
    });
}

void X11Session::SelectRootEvents(std::uint32_t bits) {
    // Bits already selected, by an earlier call or found on the root by the first one, cost no
    // request.
    if (!conn_ || (rootMaskAsked_ & bits) == bits) return;
    rootMaskAsked_ |= bits;
    // Qt selects its own bits on the root; they are kept, and read only once.
    if (!rootMaskRead_) {
        rootMaskRead_ = true;
        const std::uint32_t before = xcbutil::AddEventMask(conn_, root_, rootMaskAsked_);
        // Merging the earlier bits matters for later calls: setting a mask replaces this client's
        // whole selection on the window, so the request below must carry the full union.
        rootMaskAsked_ |= before;
        return;
    }
    xcbutil::SetEventMask(conn_, root_, rootMaskAsked_);
}

void X11Session::Flush() {
    if (conn_) xcb_flush(conn_);
}

QWindow* X11Session::OwnWindow(xcb_window_t w) {
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    for (QWindow* qw : QGuiApplication::allWindows())
        if (qw->handle() && xcb_window_t(qw->winId()) == w) return qw;
    return nullptr;
}

}  // namespace zem
