// Small owning holders for GIO objects and GLib strings: the reference or the
// string is given back on every path out of a scope.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace zem {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
struct GFreeString {
    void operator()(gchar* p) const { g_free(p); }
};

// Owns one reference of a GObject (GFile, GIcon, GDesktopAppInfo ...).
template <class T>
using GioPtr = std::unique_ptr<T, GObjectUnref>;
// Owns a string GLib allocated.
using GCharPtr = std::unique_ptr<gchar, GFreeString>;

}  // namespace zem
