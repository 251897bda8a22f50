/*
 * Keeps a cached copy of the window manager's client list and of each listed window's properties,
 * and turns it into the task list. Property events set dirty bits and schedule one notice to the
 * watchers; Windows() then calls Sync(), which reads the root first and the windows second,
 * because the root read creates the entries that the second read fills. Icons stay outside that
 * pass and are fetched by OwnIcon() on demand. The commands at the end change nothing in the
 * cache: they send a message to the root window, and the result comes back as property events.
 */
#include "platform/linux/TaskWindows.h"

#include <QCoreApplication>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace zem {

using xcbutil::MakeReply;
using xcbutil::Values32;

// ------------------------------------------------------------------ the filter

bool ShowsOnTaskList(const TaskFacts& f, std::optional<std::uint32_t> currentDesktop) {
    // These two rule a window out before its type or desktop counts.
    if (f.own || f.skipTaskbar) return false;
    TaskType type = f.type;
    // A window without a type that is transient for another becomes a dialog here and is dropped
    // two lines below. One that declares itself normal stays on the list even when it is
    // transient.
    if (type == TaskType::None) type = f.transientFor ? TaskType::Dialog : TaskType::Normal;
    if (type == TaskType::Other) return false;
    if (type == TaskType::Dialog && f.transientFor) return false;
    // Anything unknown counts as visible, so a window manager without desktops still gets a full
    // list.
    if (f.sticky || !f.desktop || *f.desktop == kAllDesktops || !currentDesktop) return true;
    return *f.desktop == *currentDesktop;
}

// ------------------------------------------------------------------ icons

std::vector<IconEntry> ParseNetWmIcon(const std::uint32_t* data, std::size_t count) {
    // Bounds each side before the product is taken, so a picture is at most 1024 x 1024 pixels and
    // the multiplication cannot overflow.
    constexpr std::uint32_t kMaxSide = 1024;
    std::vector<IconEntry> out;
    std::size_t at = 0;
    while (data && at + 2 <= count) {
        const std::uint32_t w = data[at], h = data[at + 1];
        if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) break;
        const std::size_t pixels = std::size_t(w) * h;
        // Cannot wrap below zero, since the loop condition leaves at least two values after at. A
        // picture cut short by the read limit ends the list here, and the whole ones before it are
        // kept.
        if (pixels > count - at - 2) break;
        out.push_back({int(w), int(h), at + 2});
        // Steps over the two sizes and the pixels: with 258 values and a 16 x 16 picture, the
        // entry gets offset 2 and at becomes 258, which ends the loop.
        at += 2 + pixels;
    }
    return out;
}

int ChooseIconSize(const std::vector<IconEntry>& entries, int pixels) {
    int best = -1, bestSide = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        const int side = std::max(entries[i].width, entries[i].height);
        if (best < 0) {
            best = i, bestSide = side;
            continue;
        }
        // Asked for 32, sides 16 and 48 are both 16 away and 48 wins; sides 24 and 48 are 8 and 16
        // away and 24 wins. Of two pictures with the same side the first stays.
        const int d = std::abs(side - pixels), bestD = std::abs(bestSide - pixels);
        if (d < bestD || (d == bestD && side > bestSide)) best = i, bestSide = side;
    }
    return best;
}

// ------------------------------------------------------------------ the model

namespace {

// One bit for each group of properties that is read together. kAll is the sum of the others, and
// kIcon is masked out wherever the batched read decides what to fetch.
enum Dirty : std::uint32_t {
    kName = 1, kType = 2, kState = 4, kDesktop = 8, kHints = 16, kTransient = 32, kIcon = 64,
    kClass = 128,
    kAll = 255,
};

// The atoms the model reads and sends, interned together once.
struct TaskAtomNames {
    const char* name;
    // A pointer to the field that receives the atom, so one table serves both AtomNames() and the
    // constructor, and a new atom needs only a row here and a field.
    xcb_atom_t TaskWindows::Atoms::*member;
};
const TaskAtomNames kAtomNames[] = {
    {"_NET_CLIENT_LIST", &TaskWindows::Atoms::clientList},
    {"_NET_ACTIVE_WINDOW", &TaskWindows::Atoms::active},
    {"_NET_CURRENT_DESKTOP", &TaskWindows::Atoms::currentDesktop},
    {"_NET_WM_NAME", &TaskWindows::Atoms::name},
    {"UTF8_STRING", &TaskWindows::Atoms::utf8},
    {"_NET_WM_WINDOW_TYPE", &TaskWindows::Atoms::type},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &TaskWindows::Atoms::typeNormal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &TaskWindows::Atoms::typeDialog},
    {"_NET_WM_STATE", &TaskWindows::Atoms::state},
    {"_NET_WM_STATE_SKIP_TASKBAR", &TaskWindows::Atoms::skipTaskbar},
    {"_NET_WM_STATE_HIDDEN", &TaskWindows::Atoms::hidden},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &TaskWindows::Atoms::maxVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &TaskWindows::Atoms::maxHorz},
    {"_NET_WM_STATE_DEMANDS_ATTENTION", &TaskWindows::Atoms::demandsAttention},
    {"_NET_WM_STATE_STICKY", &TaskWindows::Atoms::sticky},
    {"_NET_WM_DESKTOP", &TaskWindows::Atoms::desktop},
    {"_NET_WM_ICON", &TaskWindows::Atoms::icon},
    {"_NET_CLOSE_WINDOW", &TaskWindows::Atoms::close},
    {"WM_CHANGE_STATE", &TaskWindows::Atoms::changeState},
};

// The urgency bit in the flags, the first value of WM_HINTS.
constexpr std::uint32_t kUrgencyHint = 1u << 8;
// The largest property read: names of 4 KiB, icons of 4 MiB.
constexpr std::uint32_t kNameLongs = 1024, kIconLongs = 1u << 20;

// Decodes by the property's type: UTF8_STRING as UTF-8, STRING as Latin-1, other types by the
// locale. The length is passed along because property data need not end in a zero. A missing reply
// or data that is not in 8-bit units gives an empty string.
QString TextOf(const xcb_get_property_reply_t* r, xcb_atom_t utf8) {
    if (!r || r->format != 8) return QString();
    auto* m = const_cast<xcb_get_property_reply_t*>(r);
    const char* v = static_cast<const char*>(xcb_get_property_value(m));
    const int n = xcb_get_property_value_length(m);
    if (r->type == utf8) return QString::fromUtf8(v, n);
    if (r->type == XCB_ATOM_STRING) return QString::fromLatin1(v, n);
    return QString::fromLocal8Bit(v, n);
}

}  // namespace

// What is cached of one listed window. It starts with all bits dirty, so the first pass after it
// appears reads everything but the icon.
struct TaskWindows::Entry {
    xcb_window_t id = 0;
    std::uint32_t dirty = kAll;
    QString netName, wmName, wmInstance, wmClass;
    TaskFacts facts;
    bool hidden = false, maxVert = false, maxHorz = false, demands = false, urgent = false;
    // The icon property, read when first asked for after a change.
    bool iconRead = false;
    // The raw property, with all its pictures, kept so that another size needs no new request.
    std::vector<std::uint32_t> icon;
    // The size scaled was made for; 0 marks it as out of date.
    int scaledPixels = 0;
    QPixmap scaled;
};

// The handle a watcher owns. It and the model point at each other, and whichever goes first clears
// the other's pointer, so they may be destroyed in any order.
struct TaskWindows::Watch : ChangeWatch {
    TaskWindows* owner = nullptr;
    std::function<void()> changed;
    ~Watch() override {
        if (owner) std::erase(owner->watches_, this);
    }
};


std::vector<std::string> TaskWindows::AtomNames() {
    std::vector<std::string> out;
    for (const auto& n : kAtomNames) out.emplace_back(n.name);
    return out;
}

// Without X the atoms stay 0 and nothing is subscribed; the public calls that would talk to the
// server check Available() again for that reason.
TaskWindows::TaskWindows(X11Session& session) : x_(session) {
    if (!x_.Available()) return;
    std::vector<const char*> asked;
    for (const auto& n : kAtomNames) asked.push_back(n.name);
    x_.Atoms().Intern(asked);
    for (const auto& n : kAtomNames) a_.*n.member = x_.Atom(n.name);
    // The server gives each connection a range of ids; base and mask let Own() recognise this
    // connection's windows without a request.
    const xcb_setup_t* setup = xcb_get_setup(x_.Connection());
    ownBase_ = setup->resource_id_base;
    ownMask_ = setup->resource_id_mask;
    events_ = x_.Subscribe([this](const xcb_generic_event_t* e) {
        HandleEvent(e);
        return false;
    });
    // Selected before the first read of the root, so a change after that read still arrives as an
    // event.
    x_.SelectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

TaskWindows::~TaskWindows() {
    for (Watch* w : watches_) w->owner = nullptr;
}

// Null without X. The caller owns the handle, and destroying it ends the notices; the model keeps
// only a plain pointer.
std::unique_ptr<ChangeWatch> TaskWindows::WatchChanges(std::function<void()> changed) {
    if (!x_.Available()) return nullptr;
    auto w = std::make_unique<Watch>();
    w->owner = this;
    w->changed = std::move(changed);
    watches_.push_back(w.get());
    return w;
}

// With base 0x2a00000 and mask 0x1fffff, window 0x2a00007 leaves 0x2a00000 once the mask bits are
// cleared, so it is ours; 0x2c00007 leaves 0x2c00000 and is not.
bool TaskWindows::Own(xcb_window_t w) const { return (w & ~ownMask_) == ownBase_; }

TaskWindows::Entry* TaskWindows::Find(xcb_window_t w) {
    const auto it = entries_.find(w);
    return it == entries_.end() ? nullptr : it->second.get();
}

bool TaskWindows::HandleEvent(const xcb_generic_event_t* ev) {
    // The top bit marks events sent by another client and is masked off before the comparison.
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
    if (p->window == x_.Root()) {
        if (p->atom == a_.clientList) listDirty_ = true;
        else if (p->atom == a_.active) activeDirty_ = true;
        else if (p->atom == a_.currentDesktop) desktopDirty_ = true;
        else return false;
        Stale();
        return true;
    }
    Entry* e = Find(p->window);
    // Windows not on the list have no entry, and their changes are ignored.
    if (!e) return false;
    std::uint32_t bit = 0;
    // Both name properties share a bit, since the title falls back from one to the other and they
    // are re-read as a pair.
    if (p->atom == a_.name || p->atom == XCB_ATOM_WM_NAME) bit = kName;
    else if (p->atom == a_.type) bit = kType;
    else if (p->atom == a_.state) bit = kState;
    else if (p->atom == a_.desktop) bit = kDesktop;
    else if (p->atom == XCB_ATOM_WM_HINTS) bit = kHints;
    else if (p->atom == XCB_ATOM_WM_TRANSIENT_FOR) bit = kTransient;
    else if (p->atom == XCB_ATOM_WM_CLASS) bit = kClass;
    else if (p->atom == a_.icon) bit = kIcon;
    if (!bit) return false;
    e->dirty |= bit;
    // The batched read leaves icons alone, so this flag is what makes OwnIcon() fetch the property
    // again.
    if (bit == kIcon) e->iconRead = false;
    Stale();
    return true;
}

// Joins a burst of changes into one call for each watcher. With nobody watching, no timer is
// started; the dirty bits still wait for the next read.
void TaskWindows::Stale() {
    if (notifyPending_ || watches_.empty()) return;
    notifyPending_ = true;
    // The timer is tied to this object, so destroying the model also cancels a pending shot that
    // would use it.
    if (!context_) context_ = std::make_unique<QObject>();
    QTimer::singleShot(0, context_.get(), [this] {
        // Cleared before the callbacks run, so that a change marked during one of them schedules
        // another notice.
        notifyPending_ = false;
        // A callback may destroy its own watch or another one, which edits watches_. The loop
        // therefore walks a copy and looks each pointer up in the live list before using it.
        const auto now = watches_;
        for (Watch* w : now)
            if (std::find(watches_.begin(), watches_.end(), w) != watches_.end() && w->changed)
                w->changed();
    });
}

// Sends the requests for the stale root properties first and waits for the replies afterwards, so
// they share one round trip. The flags are copied and cleared up front; the copies tell which
// cookies were really sent.
void TaskWindows::ReadRoot() {
    xcb_connection_t* c = x_.Connection();
    const bool list = listDirty_, active = activeDirty_, desk = desktopDirty_;
    listDirty_ = activeDirty_ = desktopDirty_ = false;
    xcb_get_property_cookie_t lc{}, ac{}, dc{};
    if (list) lc = xcbutil::AskProperty(c, x_.Root(), a_.clientList, 1u << 16);
    if (active) ac = xcbutil::AskProperty(c, x_.Root(), a_.active, 1);
    if (desk) dc = xcbutil::AskProperty(c, x_.Root(), a_.currentDesktop, 1);
    if (list) {
        const auto r = MakeReply(xcb_get_property_reply(c, lc, nullptr));
        const std::vector<std::uint32_t> ids = Values32(r.get());
        // Gone ones leave; new ones come last, in the list's own order.
        std::erase_if(order_, [&](xcb_window_t w) {
            if (std::find(ids.begin(), ids.end(), w) != ids.end()) return false;
            // The entry goes together with its place in order_. Both must hold the same ids,
            // because the readers dereference Find() for each id in order_ without a check.
            entries_.erase(w);
            return true;
        });
        std::vector<xcb_window_t> added;
        for (const std::uint32_t id : ids)
            if (!entries_.count(id)) {
                auto e = std::make_unique<Entry>();
                e->id = id;
                e->facts.own = Own(id);
                // Stored at once, so an id that occurs twice in the list is found the second time
                // and gets one entry.
                entries_.emplace(id, std::move(e));
                order_.push_back(id);
                added.push_back(id);
            }
        // Their property changes from now on: added to whatever this
        // connection selected there (the keeper watches the active window).
        std::vector<xcb_get_window_attributes_cookie_t> asks;
        for (const xcb_window_t w : added)
            if (!Own(w)) asks.push_back(xcb_get_window_attributes(c, w));
        std::size_t i = 0;
        for (const xcb_window_t w : added) {
            // Has to skip the same windows as the loop that sent the requests, or i would pair
            // replies with the wrong windows.
            if (Own(w)) continue;
            const auto attr = MakeReply(xcb_get_window_attributes_reply(c, asks[i++], nullptr));
            // The window may have closed since the list was written; it then has no attributes to
            // read.
            if (!attr) continue;
            // Setting a mask replaces the connection's earlier one on that window, so the old bits
            // are carried over. This happens before ReadEntries() asks for the properties, so a
            // change after those reads is reported.
            const std::uint32_t mask = attr->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            if (mask != attr->your_event_mask) xcbutil::SetEventMask(c, w, mask);
        }
    }
    if (active) {
        const auto r = MakeReply(xcb_get_property_reply(c, ac, nullptr));
        const auto v = Values32(r.get());
        // Window ids are never 0, so without an active window no button is marked active.
        active_ = v.empty() ? 0 : v[0];
    }
    if (desk) {
        const auto r = MakeReply(xcb_get_property_reply(c, dc, nullptr));
        const auto v = Values32(r.get());
        desktop_ = v.empty() ? std::nullopt : std::optional<std::uint32_t>(v[0]);
    }
}

// Works in two passes, all requests first and then the replies, so many windows cost about one
// round trip instead of one for each property.
void TaskWindows::ReadEntries() {
    xcb_connection_t* c = x_.Connection();
    struct Ask {
        Entry* e;
        // The bits as they were when asking: a cookie without its bit here was never sent and must
        // not be waited for.
        std::uint32_t dirty;
        xcb_get_property_cookie_t netName, wmName, type, state, desktop, hints, transient, cls;
    };
    std::vector<Ask> asks;
    for (const xcb_window_t w : order_) {
        Entry* e = Find(w);
        const std::uint32_t d = e->dirty & ~kIcon;
        // Our own windows are not asked, as the filter rejects them by the own flag alone.
        if (!d || e->facts.own) continue;
        Ask k{e, d, {}, {}, {}, {}, {}, {}, {}, {}};
        if (d & kName) {
            k.netName = xcbutil::AskProperty(c, w, a_.name, kNameLongs);
            k.wmName = xcbutil::AskProperty(c, w, XCB_ATOM_WM_NAME, kNameLongs);
        }
        if (d & kType) k.type = xcbutil::AskProperty(c, w, a_.type, 32);
        if (d & kState) k.state = xcbutil::AskProperty(c, w, a_.state, 64);
        if (d & kDesktop) k.desktop = xcbutil::AskProperty(c, w, a_.desktop, 1);
        if (d & kHints) k.hints = xcbutil::AskProperty(c, w, XCB_ATOM_WM_HINTS, 9);
        if (d & kTransient) k.transient = xcbutil::AskProperty(c, w, XCB_ATOM_WM_TRANSIENT_FOR, 1);
        if (d & kClass) k.cls = xcbutil::AskProperty(c, w, XCB_ATOM_WM_CLASS, 64);
        // Drops the bits just asked for and keeps kIcon, which OwnIcon() clears.
        e->dirty &= kIcon;
        asks.push_back(k);
    }
    auto reply = [c](xcb_get_property_cookie_t k) {
        return MakeReply(xcb_get_property_reply(c, k, nullptr));
    };
    const xcb_atom_t utf8 = a_.utf8;
    for (Ask& k : asks) {
        Entry& e = *k.e;
        if (k.dirty & kName) {
            e.netName = TextOf(reply(k.netName).get(), utf8);
            e.wmName = TextOf(reply(k.wmName).get(), utf8);
        }
        if (k.dirty & kType) {
            // Reset first, so a removed property returns to None. The list is in order of
            // preference: an unknown type followed by the normal one gives Normal.
            e.facts.type = TaskType::None;
            for (const std::uint32_t t : Values32(reply(k.type).get())) {
                if (t == a_.typeNormal) e.facts.type = TaskType::Normal;
                else if (t == a_.typeDialog) e.facts.type = TaskType::Dialog;
                else continue;  // a type this model does not know: the next one
                break;
            }
            // Only types the model does not know: not a window for the list.
            if (e.facts.type == TaskType::None && !Values32(reply(k.type).get()).empty())
                e.facts.type = TaskType::Other;
        }
        // The property holds the whole set of states, so each flag is assigned, not just set: a
        // state missing from the list turns its flag off.
        if (k.dirty & kState) {
            const auto states = Values32(reply(k.state).get());
            auto has = [&](xcb_atom_t atom) {
                return std::find(states.begin(), states.end(), atom) != states.end();
            };
            e.facts.skipTaskbar = has(a_.skipTaskbar);
            e.facts.sticky = has(a_.sticky);
            e.hidden = has(a_.hidden);
            e.maxVert = has(a_.maxVert);
            e.maxHorz = has(a_.maxHorz);
            e.demands = has(a_.demandsAttention);
        }
        if (k.dirty & kDesktop) {
            const auto v = Values32(reply(k.desktop).get());
            e.facts.desktop = v.empty() ? std::nullopt : std::optional<std::uint32_t>(v[0]);
        }
        if (k.dirty & kHints) {
            const auto v = Values32(reply(k.hints).get());
            e.urgent = !v.empty() && (v[0] & kUrgencyHint);
        }
        if (k.dirty & kTransient) {
            const auto v = Values32(reply(k.transient).get());
            e.facts.transientFor = !v.empty() && v[0] != 0;
        }
        if (k.dirty & kClass) {
            // "instance\0class\0": the class names the application.
            const auto r = reply(k.cls);
            if (r && r->format == 8) {
                const QByteArray raw(static_cast<const char*>(xcb_get_property_value(r.get())),
                                     xcb_get_property_value_length(r.get()));
                // "term\0Term\0" splits into "term", "Term" and an empty rest; only the first two
                // are used, and a missing class stays empty.
                const QList<QByteArray> parts = raw.split('\0');
                e.wmInstance = parts.size() > 0 ? QString::fromUtf8(parts[0]) : QString();
                e.wmClass = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
            } else {
                e.wmInstance.clear();
                e.wmClass.clear();
            }
            // The cached pixmap may have come from the lookup by class, so Icon() must build it
            // again. The icon property itself need not be re-read.
            e.scaledPixels = 0;
        }
    }
}

void TaskWindows::Sync() {
    if (!x_.Available()) return;
    // An icon bit alone is no reason to read, since this pass would not fetch the icon.
    const bool any = listDirty_ || activeDirty_ || desktopDirty_ ||
                     std::any_of(entries_.begin(), entries_.end(),
                                 [](const auto& kv) { return (kv.second->dirty & ~kIcon) != 0; });
    if (!any) return;
    ++reads_;
    ReadRoot();
    ReadEntries();
}

// The list's order is that of order_, so a button keeps its place among the others when windows
// are activated or raised.
std::vector<TaskWindow> TaskWindows::Windows() {
    Sync();
    std::vector<TaskWindow> out;
    for (const xcb_window_t w : order_) {
        const Entry& e = *Find(w);
        if (!ShowsOnTaskList(e.facts, desktop_)) continue;
        TaskWindow t;
        t.id = w;
        // The UTF-8 name wins; the older WM_NAME serves when it is missing or empty.
        t.title = e.netName.isEmpty() ? e.wmName : e.netName;
        t.active = w == active_;
        t.minimized = e.hidden;
        // Maximised in one direction only does not count here, though Restore() undoes that too.
        t.maximized = e.maxVert && e.maxHorz;
        t.attention = e.demands || e.urgent;
        out.push_back(std::move(t));
    }
    return out;
}

// Does not call Sync(): the window must already be known from an earlier Windows(), otherwise the
// result is null.
QImage TaskWindows::OwnIcon(xcb_window_t window, int pixels) {
    Entry* e = Find(window);
    if (!e || !x_.Available()) return QImage();
    if (!e->iconRead) {
        xcb_connection_t* c = x_.Connection();
        const auto r = MakeReply(xcb_get_property_reply(
            c, xcbutil::AskProperty(c, window, a_.icon, kIconLongs), nullptr));
        e->icon = Values32(r.get());
        e->iconRead = true;
        e->dirty &= ~kIcon;
        // The scaled pixmap was made from the old property.
        e->scaledPixels = 0;
    }
    const auto entries = ParseNetWmIcon(e->icon.data(), e->icon.size());
    const int i = ChooseIconSize(entries, pixels);
    if (i < 0) return QImage();
    const IconEntry& pick = entries[i];
    // The property's values have the layout of this format, alpha in the top byte, so rows are
    // copied unchanged. At width 16 and offset 2, row 3 starts at value 2 + 48 = 50.
    QImage img(pick.width, pick.height, QImage::Format_ARGB32);
    for (int y = 0; y < pick.height; ++y)
        std::copy_n(e->icon.data() + pick.offset + std::size_t(y) * pick.width, pick.width,
                    reinterpret_cast<std::uint32_t*>(img.scanLine(y)));
    return img;
}

QPixmap TaskWindows::Icon(std::uintptr_t window, int pixels) {
    Entry* e = Find(xcb_window_t(window));
    if (!e) return QPixmap();
    // Both conditions are needed: a changed icon clears iconRead but leaves scaledPixels as it
    // was. Only one size is cached, so alternating between two sizes scales each time.
    if (e->iconRead && e->scaledPixels == pixels) return e->scaled;
    QImage img = OwnIcon(xcb_window_t(window), pixels);
    QPixmap pm;
    if (!img.isNull()) {
        // A picture of the exact size is used as it is. Others keep their proportions: 64 x 32
        // asked for at 32 becomes 32 x 16.
        pm = QPixmap::fromImage(img.size() == QSize(pixels, pixels)
                                    ? img
                                    : img.scaled(pixels, pixels, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
    } else if (appIcon_ && !(e->wmClass.isEmpty() && e->wmInstance.isEmpty())) {
        const QPixmap app = appIcon_(e->wmInstance, e->wmClass);
        if (!app.isNull())
            pm = app.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Stored even when pm is null, so a window without any icon is not looked up again on each
    // call.
    e->scaledPixels = pixels;
    e->scaled = pm;
    return pm;
}

void TaskWindows::Activate(std::uintptr_t window) {
    if (!x_.Available()) return;
    // Source indication 2: a pager or task list, which the window manager
    // obeys without its focus-stealing rules.
    xcbutil::SendToRoot(x_.Connection(), x_.Root(), xcb_window_t(window),
                        a_.active, 2, XCB_CURRENT_TIME, active_);
    // The message waits in the connection's output buffer until it is flushed.
    x_.Flush();
}

void TaskWindows::Minimize(std::uintptr_t window) {
    if (!x_.Available()) return;
    // The value ICCCM gives the iconic state, which is how a client asks to be minimised.
    constexpr std::uint32_t kIconicState = 3;
    xcbutil::SendToRoot(x_.Connection(), x_.Root(), xcb_window_t(window),
                        a_.changeState, kIconicState);
    x_.Flush();
}

// Both directions travel in one message, so the window manager can change them in a single step. 1
// adds and 0 removes; the last 2 names a pager or task list as the source.
void TaskWindows::SetState(xcb_window_t w, bool add, xcb_atom_t first, xcb_atom_t second) {
    xcbutil::SendToRoot(x_.Connection(), x_.Root(), w, a_.state, add ? 1 : 0, first, second, 2);
    x_.Flush();
}

void TaskWindows::Maximize(std::uintptr_t window) {
    if (!x_.Available()) return;
    SetState(xcb_window_t(window), true, a_.maxVert, a_.maxHorz);
}

void TaskWindows::Restore(std::uintptr_t window) {
    if (!x_.Available()) return;
    // The choice below depends on hidden and the maximised flags, so stale ones are read first.
    Sync();
    const Entry* e = Find(xcb_window_t(window));
    if (!e) return;
    // Minimised comes first: a window minimised while maximised is only activated, with no request
    // to unmaximise it. A window in neither state gets no message.
    if (e->hidden) Activate(window);
    else if (e->maxVert || e->maxHorz)
        SetState(xcb_window_t(window), false, a_.maxVert, a_.maxHorz);
}

// Asks the window manager to close the window; the entry stays until the client list no longer
// names it. Here the time comes before the source indication, the reverse of Activate().
void TaskWindows::Close(std::uintptr_t window) {
    if (!x_.Available()) return;
    xcbutil::SendToRoot(x_.Connection(), x_.Root(), xcb_window_t(window),
                        a_.close, XCB_CURRENT_TIME, 2);
    x_.Flush();
}

}  // namespace zem
