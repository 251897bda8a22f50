// Small xcb helpers shared by the X11 parts of the platform:
//   Reply<T>    owns one xcb reply (or event) and frees it, whatever path is taken;
//   AtomCache   interns atoms, many at once with one round trip;
//   Values32    the 32-bit values of a property reply (atoms, windows, cardinals);
//   SendClientMessage  a 32-bit client message to a window;
//   SendToRoot  a client message to the window manager, as EWMH asks.
//
//   xcbutil::AtomCache atoms(conn);
//   atoms.Intern({"_NET_WM_STRUT_PARTIAL", "_NET_WM_STATE"});   // one round trip
//   auto r = xcbutil::MakeReply(xcb_get_property_reply(conn, cookie, nullptr));
//   for (uint32_t v : xcbutil::Values32(r.get())) ...
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zem::xcbutil {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An xcb reply or event, freed with the holder. Empty when the request failed.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

template <class T>
Reply<T> MakeReply(T* reply) {
    return Reply<T>(reply);
}

// The 32-bit values of a property reply; empty for another format or none.
inline std::vector<uint32_t> Values32(const xcb_get_property_reply_t* r) {
    std::vector<uint32_t> out;
    if (!r || r->format != 32) return out;
    auto* mutableReply = const_cast<xcb_get_property_reply_t*>(r);
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(mutableReply));
    out.assign(v, v + xcb_get_property_value_length(mutableReply) / 4);
    return out;
}

// A property of any type, up to `longs` 32-bit units.
inline xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t w,
                                             xcb_atom_t property, uint32_t longs) {
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

// Names interned ahead on one connection (the shell's connection through
// Qt): AskAhead() sends the requests and returns, the replies are read when
// an AtomCache on that connection first wants one of the names, so their
// round trip passes while the program does other work. Main thread only.
class AheadAtoms {
public:
    static AheadAtoms& Shared() {
        static AheadAtoms ahead;
        return ahead;
    }
    void Ask(xcb_connection_t* c, const std::vector<std::string>& names) {
        if (!c) return;
        if (!Same(c)) {
            // The last connection may be gone: what it was asked is dropped.
            asked_.clear();
            atoms_.clear();
            conn_ = c;
            client_ = xcb_get_setup(c)->resource_id_base;
        }
        for (const std::string& n : names)
            if (!atoms_.count(n)) asked_.emplace_back(n, xcb_intern_atom(c, 0, uint16_t(n.size()), n.c_str()));
        xcb_flush(c);
    }
    // The atom of a name asked for ahead on c.
    bool Find(xcb_connection_t* c, const std::string& name, xcb_atom_t* atom) {
        if (!Same(c)) return false;
        Collect();
        const auto it = atoms_.find(name);
        if (it == atoms_.end()) return false;
        *atom = it->second;
        return true;
    }

private:
    // A connection is known by its client's id base too: a later one may
    // get the same address.
    bool Same(xcb_connection_t* c) const {
        return c == conn_ && conn_ && xcb_get_setup(c)->resource_id_base == client_;
    }
    void Collect() {
        for (const auto& [name, cookie] : asked_) {
            const auto r = MakeReply(xcb_intern_atom_reply(conn_, cookie, nullptr));
            if (r) atoms_[name] = r->atom;
        }
        asked_.clear();
    }
    xcb_connection_t* conn_ = nullptr;
    uint32_t client_ = 0;
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> asked_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

inline void AskAhead(xcb_connection_t* c, const std::vector<std::string>& names) {
    AheadAtoms::Shared().Ask(c, names);
}

// Atoms by name for one connection. Intern() sends every request first and
// then collects the replies, so a set of atoms costs one round trip (none
// for names asked ahead); Get() interns a name not seen before on its own.
class AtomCache {
public:
    explicit AtomCache(xcb_connection_t* c) : conn_(c) {}

    void Intern(std::initializer_list<const char*> names) {
        Intern(std::vector<const char*>(names));
    }
    void Intern(const std::vector<const char*>& names) {
        std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asks;
        asks.reserve(names.size());
        for (const char* n : names) {
            if (atoms_.count(n)) continue;
            xcb_atom_t ahead = XCB_ATOM_NONE;
            if (AheadAtoms::Shared().Find(conn_, n, &ahead)) atoms_[n] = ahead;
            else asks.emplace_back(n, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(n)), n));
        }
        for (const auto& [name, cookie] : asks) {
            const auto r = MakeReply(xcb_intern_atom_reply(conn_, cookie, nullptr));
            atoms_[name] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }

    xcb_atom_t Get(const char* name) {
        auto it = atoms_.find(name);
        if (it == atoms_.end()) {
            Intern({name});
            it = atoms_.find(name);
        }
        return it->second;
    }
    xcb_atom_t operator[](const char* name) { return Get(name); }

    xcb_connection_t* Connection() const { return conn_; }

private:
    xcb_connection_t* conn_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

// One atom, once; code that needs several keeps an AtomCache.
inline xcb_atom_t Intern(xcb_connection_t* c, const char* name) { return AtomCache(c).Get(name); }

// A 32-bit client message about `window`, sent to `destination` with
// `mask` (XCB_EVENT_MASK_NO_EVENT: to the destination's creator alone).
inline void SendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window,
                              xcb_atom_t type, uint32_t mask, uint32_t d0, uint32_t d1 = 0,
                              uint32_t d2 = 0, uint32_t d3 = 0, uint32_t d4 = 0) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    ev.data.data32[4] = d4;
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&ev));
}

// A client message to the root window, the way EWMH asks clients and pagers
// to talk to the window manager.
inline void SendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type,
                       uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0, uint32_t d3 = 0,
                       uint32_t d4 = 0) {
    SendClientMessage(c, root, w, type,
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, d0, d1,
                      d2, d3, d4);
}

// Changes the event mask of a window, dropping any error (the window is gone).
inline void SetEventMask(xcb_connection_t* c, xcb_window_t w, uint32_t mask) {
    xcb_discard_reply(
        c, xcb_change_window_attributes_checked(c, w, XCB_CW_EVENT_MASK, &mask).sequence);
}

// Adds bits to this connection's event mask on a window (Qt and others may
// have selected events there too: never replace them), returning the mask
// as it was; 0 when the window is gone.
inline uint32_t AddEventMask(xcb_connection_t* c, xcb_window_t w, uint32_t bits) {
    const auto attr =
        MakeReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    if (!attr) return 0;
    const uint32_t before = attr->your_event_mask;
    if ((before | bits) != before) SetEventMask(c, w, before | bits);
    return before;
}

}  // namespace zem::xcbutil
