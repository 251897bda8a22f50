/*
 * Serves as the system tray of one X screen: foreign icon windows that ask to dock are reparented
 * into container windows inside the bar's area and kept at slot size until they leave. Start()
 * picks a visual, claims the tray selection and subscribes Handle(), which turns X events into
 * docking, slot keeping, removal and balloon notes. The list of icons is the state these steps
 * share; an entry's damage object, picture and container are given back through Release(). Stop()
 * undoes Start() and may be followed by another Start(). The helpers at the top choose the visual,
 * pack colours for it and paint icons with alpha where no compositing manager does.
 */
#include "platform/linux/XEmbedTray.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "platform/linux/LinuxTray.h"
#include "platform/linux/TrayBindings.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XcbUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zem {

namespace {

// Opcodes found in data32[1] of a _NET_SYSTEM_TRAY_OPCODE message; Handle() branches on them.
constexpr std::uint32_t kRequestDock = 0, kBeginMessage = 1, kCancelMessage = 2;
// The _XEMBED message Dock() sends to tell an icon which container now holds it.
constexpr std::uint32_t kEmbeddedNotify = 0;
constexpr std::uint32_t kXEmbedMapped = 1;  // _XEMBED_INFO flags
constexpr std::uint32_t kOrientationHorizontal = 0;

// A colour in a TrueColor visual's pixel layout.
std::uint32_t PixelOf(const QColor& c, const xcb_visualtype_t* v, bool opaqueAlpha) {
    // Scales a 0..255 channel to the width of its mask. Green 128 with mask 0x07e0: shift 5, max
    // 63, 128 * 63 / 255 rounds to 32, and 32 << 5 gives 0x0400.
    auto part = [](int value, std::uint32_t mask) -> std::uint32_t {
        // An empty mask has no set bit for the loop below to stop at.
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const std::uint32_t max = mask >> shift;
        return (std::uint32_t(std::lround(value * double(max) / 255.0)) << shift) & mask;
    };
    // With no visual to go by, the common 0xRRGGBB layout is assumed.
    if (!v) return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) | std::uint32_t(c.blue());
    std::uint32_t p = part(c.red(), v->red_mask) | part(c.green(), v->green_mask) | part(c.blue(), v->blue_mask);
    // The bits outside the three colour masks hold the alpha of a 32-bit visual. With 8-bit masks
    // in the low 24 bits this sets 0xff000000, so a compositing manager sees an opaque background.
    if (opaqueAlpha) p |= ~(v->red_mask | v->green_mask | v->blue_mask);
    return p;
}

// The result points into the connection's setup data: it is not to be freed and lasts as long as
// the connection. depth is written only when the visual is found.
const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, xcb_visualid_t id, std::uint8_t* depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) {
                if (depth) *depth = d.data->depth;
                return v.data;
            }
    return nullptr;
}

// The first TrueColor visual of depth 32, or null where the screen has none; other visual classes
// have no fixed channel masks to pack a colour with.
const xcb_visualtype_t* ArgbVisual(const xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data;
    }
    return nullptr;
}


// An icon drawn with its alpha over the bar: its container is rendered off
// the screen (manual redirection), and this widget of the area paints the
// container's pixels, premultiplied ARGB, whenever the icon drew (damage).
class SlotPicture : public QWidget {
public:
    // The widget borrows the connection and the container. Release() deletes it before it destroys
    // the container, so that no paint reads a window that is gone.
    SlotPicture(QWidget* area, xcb_connection_t* c, xcb_window_t container)
        : QWidget(area), conn_(c), container_(container) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        // X counts device pixels, Qt logical ones: a widget 24 wide at ratio 1.5 reads 36 pixels.
        const int w = int(std::lround(width() * ratio)), h = int(std::lround(height() * ratio));
        // This waits for the server on every paint. The request fails, for instance, when the
        // rectangle reaches outside the container; the reply is then null and nothing is painted.
        const auto img = xcbutil::MakeReply(xcb_get_image_reply(
            conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, container_, 0, 0, std::uint16_t(w), std::uint16_t(h), ~0u),
            nullptr));
        // QImage trusts the size it is given, so the reply has to hold w * h pixels of 4 bytes
        // before it is wrapped.
        if (!img || img->depth != 32 || xcb_get_image_data_length(img.get()) < w * h * 4) return;
        // QImage uses the reply's bytes in place without copying them: img has to stay alive until
        // the drawing is done.
        QImage picture(xcb_get_image_data(img.get()), w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(QPointF(0, 0), picture);
    }

private:
    xcb_connection_t* conn_;
    xcb_window_t container_;
};

}  // namespace

// The event subscription, the row's callbacks and the note timer all capture this object's
// address, so it must not move, and Stop() has to run before it is destroyed. The session and the
// row are references and must outlive it.
struct XEmbedTray::State {
    State(X11Session& session, TrayRow& r) : x(session), row(r) {}

    X11Session& x;
    TrayRow& row;
    // Turns null by itself if the bar deletes the widget; Dock() and ShowNote() test it before
    // use.
    QPointer<QWidget> area;
    // Set as the last step of Start(), once the selection is held. Stop() takes down the icons and
    // the manager window only when it is set.
    bool started = false;

    xcb_window_t manager = 0;
    xcb_atom_t selection = 0, opcode = 0, messageData = 0, xembed = 0, xembedInfo = 0;
    xcb_visualid_t visual = 0;
    std::uint8_t depth = XCB_COPY_FROM_PARENT;
    xcb_colormap_t colormap = 0;
    const xcb_visualtype_t* visualType = nullptr;
    // The containers use a 32-bit visual. This can be true while drawsAlpha is false: a
    // compositing manager then does the blending.
    bool argb = false;

    bool drawsAlpha = false;         // icons rendered off the screen, drawn by the shell
    // The server assigns extension event numbers at run time, so the base has to be kept to
    // recognise DamageNotify.
    std::uint8_t damageEvent = 0;    // the first event of DAMAGE

    // A plain record that may be copied: its ids are not freed with it but by Release(). The
    // picture is a child of the area and can go with it, hence the QPointer.
    struct Icon {
        xcb_window_t window = 0, container = 0;
        bool reparented = false;  // the server has it inside its container
        // The handle row.Add() returned, not a position; row.Index() turns it into one.
        int slot = 0;             // its slot in the row
        int ownUnmaps = 0;        // unmaps the tray made (_XEMBED_INFO): no leave
        xcb_damage_damage_t damage = 0;
        QPointer<QWidget> picture;
    };
    std::vector<Icon> icons;

    // A message being put together from data events. There is at most one for an icon, since a new
    // begin drops the unfinished one.
    struct Balloon {
        xcb_window_t icon = 0;
        std::uint32_t id = 0, length = 0;
        int timeoutMs = 0;
        QByteArray text;
    };
    std::vector<Balloon> balloons;  // messages still arriving
    // The icon and message id of the note on show; noteIcon is 0 when there is none.
    xcb_window_t noteIcon = 0;
    std::uint32_t noteId = 0;
    std::unique_ptr<QTimer> noteTimer;

    X11Session::Subscription events;

    xcb_connection_t* Conn() const { return x.Connection(); }

    int SlotPixels() const { return row.SlotPixels(); }

    // Gives icons.end() for a window that is not docked. The iterator does not survive a Dock() or
    // Remove().
    std::vector<Icon>::iterator Find(xcb_window_t w) {
        return std::find_if(icons.begin(), icons.end(), [w](const Icon& i) { return i.window == w; });
    }

    void Start();
    bool Handle(const xcb_generic_event_t* ev);
    void Dock(xcb_window_t icon);
    void KeepToSlot(xcb_window_t icon);
    void Remove(xcb_window_t icon, bool destroyed);
    void Release(const Icon& icon, bool destroyed);
    void MessageData(const xcb_client_message_event_t* e);
    void ShowNote(xcb_window_t icon, std::uint32_t id, const QString& text, int timeoutMs);
    void HideNote();
    void Stop();
};

void XEmbedTray::State::Start() {
    area = row.Area();
    if (!area || started) return;
    if (!x.Available()) {
        std::fprintf(stderr, "zembrel: no X server: the tray shows no XEmbed icons\n");
        return;
    }
    xcb_connection_t* c = Conn();
    const int screen = x.ScreenNumber();
    // Both selections are per screen: screen 0 gives _NET_SYSTEM_TRAY_S0 and _NET_WM_CM_S0.
    const std::string sel = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const std::string cm = "_NET_WM_CM_S" + std::to_string(screen);
    auto& atoms = x.Atoms();
    atoms.Intern({sel.c_str(), cm.c_str(), "_NET_SYSTEM_TRAY_OPCODE", "_NET_SYSTEM_TRAY_MESSAGE_DATA",
                  "_NET_SYSTEM_TRAY_ORIENTATION", "_NET_SYSTEM_TRAY_VISUAL", "MANAGER", "_XEMBED",
                  "_XEMBED_INFO"});
    selection = atoms[sel.c_str()];
    opcode = atoms["_NET_SYSTEM_TRAY_OPCODE"];
    messageData = atoms["_NET_SYSTEM_TRAY_MESSAGE_DATA"];
    xembed = atoms["_XEMBED"];
    xembedInfo = atoms["_XEMBED_INFO"];

    const auto tray = xcbutil::MakeReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    const auto composite = xcbutil::MakeReply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms[cm.c_str()]), nullptr));
    // Checked before claiming, because setting the owner would take the selection away from a
    // running tray. A failed query counts as taken.
    if (!tray || tray->owner != XCB_NONE) {
        std::fprintf(stderr, "zembrel: another system tray serves screen %d; the bar shows no tray\n", screen);
        return;
    }

    // The icons' containers live in the area's own window; no other control
    // of the bar becomes a native window with it.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // Creates the native window at once, so the attribute above has to be set first. Dock() uses
    // this window as the parent of the containers.
    area->winId();

    const xcb_screen_t* s = x.Screen();
    // Icons with alpha: a 32-bit visual, drawn over the bar by the shell
    // (or by a compositing manager, where one runs), where the server can
    // render a window off the screen and tell when it changed.
    const xcb_visualtype_t* argbVisual = ArgbVisual(s);
    // With a compositing manager the 32-bit visual is used as it is. Without one the bindings,
    // Composite and Damage are all needed; if one is missing argbVisual becomes null and the root
    // visual is offered instead.
    const bool drawnHere = argbVisual && !(composite && composite->owner != XCB_NONE);
    if (drawnHere && !traybind::Load()) {
        argbVisual = nullptr;
    } else if (drawnHere) {
        // Both extensions expect a client to ask for their version before it makes other requests
        // of them.
        const auto cv = xcbutil::MakeReply(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
        const auto dv = xcbutil::MakeReply(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, traybind::DamageId());
        // Composite 0.2 is the least accepted: 0.4 and 1.0 pass, 0.1 does not.
        drawsAlpha = cv && dv && damage && damage->present && (cv->major_version > 0 || cv->minor_version >= 2);
        if (drawsAlpha) damageEvent = damage->first_event;
        else argbVisual = nullptr;
    }
    if (argbVisual) {
        argb = true;
        visualType = argbVisual;
        visual = argbVisual->visual_id;
        depth = 32;
        // A window whose visual differs from its parent's needs a colormap made for that visual,
        // or the server refuses to create it.
        colormap = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, s->root, visual);
    } else {
        visual = s->root_visual;
        // The default visual's masks are still needed, for PixelOf() to pack the container
        // background.
        visualType = FindVisual(s, visual, nullptr);
        depth = XCB_COPY_FROM_PARENT;
    }

    manager = xcb_generate_id(c);
    const std::uint32_t values[] = {1};  // override-redirect: never managed
    // This window is not mapped; it exists to own the selection and to carry the properties below.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, manager, s->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    const char name[] = "zembrel tray";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, manager, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);
    const std::uint32_t orientation = kOrientationHorizontal;
    // Orientation and visual are set before the selection is taken, so an icon that finds the new
    // owner can read them right away.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, manager, atoms["_NET_SYSTEM_TRAY_ORIENTATION"],
                        XCB_ATOM_CARDINAL, 32, 1, &orientation);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, manager, atoms["_NET_SYSTEM_TRAY_VISUAL"],
                        XCB_ATOM_VISUALID, 32, 1, &visual);
    xcb_set_selection_owner(c, manager, selection, XCB_CURRENT_TIME);
    // Setting an owner brings no reply, and another tray may have claimed the selection since the
    // check above. Reading the owner back shows who won.
    const auto owner = xcbutil::MakeReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner != manager) {
        std::fprintf(stderr, "zembrel: another system tray serves screen %d; the bar shows no tray\n", screen);
        xcb_destroy_window(c, manager);
        manager = 0;
        xcb_flush(c);
        return;
    }
    // Subscribed before the announcement, so that the dock requests it brings find a handler.
    events = x.Subscribe([this](const xcb_generic_event_t* ev) { return Handle(ev); });
    // Tells the icons waiting for a tray that there is one.
    xcbutil::SendClientMessage(c, s->root, s->root, atoms["MANAGER"], XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                      XCB_CURRENT_TIME, selection, manager, 0, 0);
    xcb_flush(c);
    started = true;
}

// Returns whether the tray took the event; events about windows it has not docked come back false.
// Remove() erases the entry, so an iterator from Find() must not be used after it.
bool XEmbedTray::State::Handle(const xcb_generic_event_t* ev) {
    // The top bit marks events sent by another client with SendEvent, as dock requests and balloon
    // messages are. Without the mask they would match no case.
    const std::uint8_t type = ev->response_type & 0x7f;
    // Tested ahead of the switch because its number is known only at run time and cannot be a case
    // label.
    if (drawsAlpha && type == damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(ev);
        const auto it = std::find_if(icons.begin(), icons.end(), [e](const Icon& i) { return i.damage == e->damage; });
        if (it == icons.end()) return false;
        // Empties the damage region. At the NON_EMPTY level the server reports only the change
        // from empty to not empty, so without this the picture would be refreshed once and then go
        // stale.
        xcb_damage_subtract(Conn(), e->damage, XCB_NONE, XCB_NONE);
        if (it->picture) it->picture->update();
        return true;
    }
    switch (type) {
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(ev);
            if (e->type == opcode && e->format == 32) {
                const std::uint32_t op = e->data.data32[1];
                if (op == kRequestDock) Dock(e->data.data32[2]);
                if (op == kBeginMessage && Find(e->window) != icons.end()) {
                    // MessageData() finds a message by its icon alone, so an unfinished older one
                    // would swallow the new text.
                    std::erase_if(balloons, [e](const Balloon& b) { return b.icon == e->window; });
                    Balloon b;
                    b.icon = e->window;
                    // Limited before the cast: 0xffffffff becomes 60000 and not a negative time.
                    b.timeoutMs = int(std::min<std::uint32_t>(e->data.data32[2], 60000));
                    // Bounds what an icon can make the shell store. A longer message is shown
                    // after its first 65536 bytes, and the data after that finds no entry and is
                    // dropped.
                    b.length = std::min<std::uint32_t>(e->data.data32[3], 64 * 1024);
                    b.id = e->data.data32[4];
                    // No data follows an empty message, so it would wait in balloons for nothing.
                    // ShowNote() returns on empty text and leaves the current note alone.
                    if (b.length == 0) ShowNote(b.icon, b.id, QString(), b.timeoutMs);
                    else balloons.push_back(b);
                }
                // Icon and id both have to match, so a late cancel of an older message does not
                // hide a newer note.
                if (op == kCancelMessage && e->window == noteIcon && e->data.data32[2] == noteId) HideNote();
                return true;
            }
            if (e->type == messageData && e->format == 8) {
                MessageData(e);
                return true;
            }
            return false;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev);
            if (Find(e->window) == icons.end()) return false;
            // The window no longer exists, so Release() is told to send it no requests.
            Remove(e->window, true);
            return true;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(ev);
            const auto it = Find(e->window);
            // The unmap of a reparenting comes before the icon is inside.
            if (it == icons.end() || !it->reparented || e->event != e->window) return false;
            // When the icon clears its mapped flag, the count goes to 1 and the tray unmaps it;
            // this event brings it back to 0 and the icon keeps its slot. An unmap at 0 is the
            // icon's own and means it leaves.
            if (it->ownUnmaps > 0) {
                --it->ownUnmaps;
                return true;
            }
            Remove(e->window, false);
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            // The icon shows or hides itself through its _XEMBED_INFO flags.
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            const auto it = Find(e->window);
            if (it == icons.end() || e->atom != xembedInfo) return false;
            const auto info = xcbutil::MakeReply(xcb_get_property_reply(
                Conn(), xcb_get_property(Conn(), 0, e->window, xembedInfo, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr));
            const std::vector<std::uint32_t> flags = xcbutil::Values32(info.get());
            // A missing or short property leaves the icon as it is, whereas Dock() takes the same
            // case as a wish to be mapped.
            if (flags.size() < 2) return true;
            const auto attr = xcbutil::MakeReply(
                xcb_get_window_attributes_reply(Conn(), xcb_get_window_attributes(Conn(), e->window), nullptr));
            // The real state is asked for because unmapping an unmapped window brings no event:
            // ownUnmaps would stay too high and hide the icon's later leave.
            const bool mapped = attr && attr->map_state != XCB_MAP_STATE_UNMAPPED;
            if ((flags[1] & kXEmbedMapped) && !mapped) {
                xcb_map_window(Conn(), e->window);
            } else if (!(flags[1] & kXEmbedMapped) && mapped) {
                ++it->ownUnmaps;
                xcb_unmap_window(Conn(), e->window);
            }
            xcb_flush(Conn());
            return true;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(ev);
            const auto it = Find(e->window);
            if (it == icons.end() || e->event != e->window) return false;
            // Arrival in the container arms the unmap check above. Any other parent counts as
            // leaving only after that.
            if (e->parent == it->container) it->reparented = true;
            else if (it->reparented) Remove(e->window, false);  // taken elsewhere
            return true;
        }
        case XCB_CONFIGURE_REQUEST: {
            // An icon asks for another size or place: it keeps its slot.
            const auto* e = reinterpret_cast<const xcb_configure_request_event_t*>(ev);
            if (Find(e->window) == icons.end()) return false;
            // The container redirects its children's requests, so the server has not carried this
            // one out; KeepToSlot() has to answer it.
            KeepToSlot(e->window);
            return true;
        }
        case XCB_MAP_REQUEST: {
            const auto* e = reinterpret_cast<const xcb_map_request_event_t*>(ev);
            if (Find(e->window) == icons.end()) return false;
            // Redirected in the same way: the icon stays hidden unless the tray maps it. The
            // tray's own requests are not redirected back to it.
            xcb_map_window(Conn(), e->window);
            xcb_flush(Conn());
            return true;
        }
        default:
            return false;
    }
}

// Embeds a window and gives it a slot. A repeated request for a docked window is ignored, since a
// second entry would give one window two containers.
void XEmbedTray::State::Dock(xcb_window_t icon) {
    if (!icon || !area || Find(icon) != icons.end()) return;
    xcb_connection_t* c = Conn();
    // A window that is already gone, or another program's trick, is not docked.
    const auto attr = xcbutil::MakeReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, icon), nullptr));
    if (!attr) return;
    const auto info = xcbutil::MakeReply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, icon, xembedInfo, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr));
    const std::vector<std::uint32_t> flags = xcbutil::Values32(info.get());
    // The property holds a version and then the flags. An icon without it is mapped at once.
    const bool wantsMapped = flags.size() < 2 || (flags[1] & kXEmbedMapped);

    const int px = SlotPixels();
    const QColor back = area->palette().color(area->backgroundRole());
    Icon entry;
    entry.window = icon;
    entry.container = xcb_generate_id(c);
    std::vector<std::uint32_t> values;
    // The server reads the values in ascending order of the mask bits: background, border, event
    // mask, then colormap. A new attribute has to be pushed at its place in that order.
    std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK;
    // Drawn by the shell: transparent where the icon draws nothing.
    values.push_back(drawsAlpha ? 0u : PixelOf(back, visualType, argb));
    // The border pixel has to be given even with no border: its default is copied from the parent,
    // which fails when the depths differ.
    values.push_back(0);
    values.push_back(XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    if (argb) {
        mask |= XCB_CW_COLORMAP;
        values.push_back(colormap);
    }
    xcb_create_window(c, depth, entry.container, xcb_window_t(area->winId()), 0, 0,
                      std::uint16_t(px), std::uint16_t(px), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      argb ? visual : XCB_COPY_FROM_PARENT, mask, values.data());
    // Selected before the reparenting, whose ReparentNotify sets reparented. Without that event
    // the icon's later unmaps would be ignored.
    const std::uint32_t iconMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, icon, XCB_CW_EVENT_MASK, &iconMask);
    // Should the shell die, the server gives the icon back to the root.
    xcb_change_save_set(c, XCB_SET_MODE_INSERT, icon);
    xcb_reparent_window(c, icon, entry.container, 0, 0);
    const std::uint32_t size[] = {std::uint32_t(px), std::uint32_t(px)};
    xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcbutil::SendClientMessage(c, icon, icon, xembed, XCB_EVENT_MASK_NO_EVENT, XCB_CURRENT_TIME, kEmbeddedNotify, 0,
                      entry.container, 0);
    if (drawsAlpha) {
        xcb_composite_redirect_window(c, entry.container, XCB_COMPOSITE_REDIRECT_MANUAL);
        entry.damage = xcb_generate_id(c);
        xcb_damage_create(c, entry.damage, entry.container, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        entry.picture = new SlotPicture(area, c, entry.container);
    }
    if (wantsMapped) xcb_map_window(c, icon);
    xcb_map_window(c, entry.container);
    // The callback keeps the container id and a guarded pointer, not a reference to the entry,
    // because icons moves its elements as it grows and shrinks.
    const xcb_window_t container = entry.container;
    QPointer<QWidget> picture = entry.picture;
    icons.push_back(entry);
    icons.back().slot = row.Add([this, container, picture](int index) {
        // The container is placed in device pixels, the picture in Qt's logical units. With
        // SlotPixels() 36 and Slot() 24, index 2 gives x 72 and x 48. Nothing is flushed here;
        // Dock(), Remove() and Stop() flush after the row has changed.
        const std::uint32_t v[] = {std::uint32_t(index * SlotPixels()), 0};
        xcb_configure_window(Conn(), container, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
        if (picture) {
            picture->setGeometry(index * row.Slot(), 0, row.Slot(), row.Slot());
            picture->show();
        }
    });
    xcb_flush(c);
}

// Answers a configure request in one of two ways, depending on whether the icon's real geometry
// differs from its slot.
void XEmbedTray::State::KeepToSlot(xcb_window_t icon) {
    xcb_connection_t* c = Conn();
    const std::uint16_t px = std::uint16_t(SlotPixels());
    const auto g = xcbutil::MakeReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr));
    if (!g) return;  // gone; its DestroyNotify follows
    if (g->x != 0 || g->y != 0 || g->width != px || g->height != px) {
        // The server tells the icon of the change (a real ConfigureNotify).
        const std::uint32_t v[] = {0, 0, px, px};
        xcb_configure_window(c, icon,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             v);
        xcb_flush(c);
        return;
    }
    // Nothing changes, so the server says nothing: the icon is told its
    // unchanged geometry by a synthetic ConfigureNotify in root coordinates,
    // as a window manager answers a request it does not grant. A toolkit
    // that waits for the answer before it paints (GTK) draws nothing without.
    const auto at = xcbutil::MakeReply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, icon, x.Root(), 0, 0), nullptr));
    if (!at) return;
    xcb_configure_notify_event_t n;
    std::memset(&n, 0, sizeof n);
    n.response_type = XCB_CONFIGURE_NOTIFY;
    n.event = icon;
    n.window = icon;
    n.above_sibling = XCB_NONE;
    // The icon sits at 0, 0 in its container, but a synthetic event carries root coordinates, so
    // the translated origin is sent.
    n.x = at->dst_x;
    n.y = at->dst_y;
    n.width = px;
    n.height = px;
    n.border_width = g->border_width;
    n.override_redirect = 0;
    xcb_send_event(c, 0, icon, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
}

// Frees what the server and Qt hold for one icon, without touching icons or the row, so that
// Stop() can call it while it walks the list. The caller flushes.
void XEmbedTray::State::Release(const Icon& icon, bool destroyed) {
    xcb_connection_t* c = Conn();
    if (icon.damage) xcb_damage_destroy(c, icon.damage);
    // The picture goes before the container it reads; deleting a null pointer does nothing.
    delete icon.picture.data();
    if (!destroyed) {
        // Back to the root, unmapped, to wait for the next tray.
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        // Cleared first, so that the unmap and the reparenting below send this connection no
        // structure events for the icon.
        xcb_change_window_attributes(c, icon.window, XCB_CW_EVENT_MASK, &none);
        xcb_unmap_window(c, icon.window);
        xcb_reparent_window(c, icon.window, x.Root(), 0, 0);
        xcb_change_save_set(c, XCB_SET_MODE_DELETE, icon.window);
    }
    // Destroying a window destroys its children too, so this comes after the icon has been moved
    // out.
    xcb_destroy_window(c, icon.container);
}

void XEmbedTray::State::Remove(xcb_window_t window, bool destroyed) {
    const auto it = Find(window);
    if (it == icons.end()) return;
    // A copy, because erase() ends the entry while its ids and slot are still needed below.
    const Icon gone = *it;
    icons.erase(it);
    std::erase_if(balloons, [window](const Balloon& b) { return b.icon == window; });
    if (noteIcon == window) HideNote();
    Release(gone, destroyed);
    row.Remove(gone.slot);
    xcb_flush(Conn());
}

void XEmbedTray::State::MessageData(const xcb_client_message_event_t* e) {
    const auto it = std::find_if(balloons.begin(), balloons.end(),
                                 [e](const Balloon& b) { return b.icon == e->window; });
    if (it == balloons.end()) return;
    // Cannot wrap below zero: an entry is erased as soon as its text is full. For a length of 45
    // the pieces are 20, 20 and 5, which leaves out the padding of the last event.
    const std::uint32_t left = it->length - std::uint32_t(it->text.size());
    it->text.append(reinterpret_cast<const char*>(e->data.data8), int(std::min<std::uint32_t>(left, 20)));
    if (std::uint32_t(it->text.size()) < it->length) return;
    // Copied before the erase, which would leave it dangling.
    const Balloon done = *it;
    balloons.erase(it);
    // Decoded once whole, since a UTF-8 character may be split between two events.
    ShowNote(done.icon, done.id, QString::fromUtf8(done.text), done.timeoutMs);
}

// Replaces the note on show, if any: the icon and id are overwritten and the timer starts afresh.
void XEmbedTray::State::ShowNote(xcb_window_t icon, std::uint32_t id, const QString& text, int timeoutMs) {
    const auto it = Find(icon);
    if (it == icons.end() || !area || text.isEmpty()) return;
    const int index = row.Index(it->slot);
    // Below the icon's slot, or above it where the bar is at the bottom
    // (the tooltip keeps itself on the screen).
    const QPoint at = area->mapToGlobal(QPoint(index * row.Slot(), row.Slot()));
    noteIcon = icon;
    noteId = id;
    // A timeout of 0 becomes 10 seconds, here and for the timer, so that noteIcon is cleared about
    // when the tooltip goes.
    QToolTip::showText(at, text, area, QRect(), timeoutMs > 0 ? timeoutMs : 10000);
    if (!noteTimer) {
        noteTimer = std::make_unique<QTimer>();
        noteTimer->setSingleShot(true);
        QObject::connect(noteTimer.get(), &QTimer::timeout, [this] { HideNote(); });
    }
    noteTimer->start(timeoutMs > 0 ? timeoutMs : 10000);
}

void XEmbedTray::State::HideNote() {
    // Qt has one tooltip for the whole program; without a note of the tray's own, another widget's
    // tooltip is left alone.
    if (!noteIcon) return;
    noteIcon = 0;
    noteId = 0;
    if (noteTimer) noteTimer->stop();
    QToolTip::hideText();
}

// May be called twice, as when the destructor follows an explicit Stop(): the second call finds
// started false and the lists empty.
void XEmbedTray::State::Stop() {
    // Ended first, so that no event reaches Handle() while the icons are being let go.
    events.Reset();
    HideNote();
    xcb_connection_t* c = Conn();
    if (c && started) {
        for (const Icon& i : icons) {
            Release(i, false);
            row.Remove(i.slot);
        }
        xcb_set_selection_owner(c, XCB_NONE, selection, XCB_CURRENT_TIME);
        xcb_destroy_window(c, manager);
        if (colormap) xcb_free_colormap(c, colormap);
        xcb_flush(c);
    }
    icons.clear();
    balloons.clear();
    manager = 0;
    colormap = 0;
    started = false;
    // The next Start() asks the row for its area again.
    area = nullptr;
}

XEmbedTray::XEmbedTray(X11Session& x11, TrayRow& row) : s_(std::make_unique<State>(x11, row)) {}

// State has no destructor that lets the icons go, so Stop() has to run while it is still whole.
XEmbedTray::~XEmbedTray() { s_->Stop(); }

void XEmbedTray::Start() { s_->Start(); }

void XEmbedTray::Stop() { s_->Stop(); }

std::vector<std::uint32_t> XEmbedTray::Icons() const {
    std::vector<std::uint32_t> out;
    // Docking order: Dock() appends and Remove() closes the gap.
    for (const auto& i : s_->icons) out.push_back(i.window);
    return out;
}

}  // namespace zem
