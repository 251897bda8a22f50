// Owning holders for what GLib and GIO hand out, so that every reference is
// given back on every path (early returns and throws included):
//   GObjectPtr<T>   a GObject reference (g_object_unref)
//   GCharPtr        a g_free'd string
//   GErrorPtr       a GError (g_error_free); OutError(e) for a GError** out
//   GStrvPtr        a NULL-terminated g_strfreev'd string array
//   GVariantPtr     a GVariant reference (g_variant_unref)
//   GObjectList     a GList of GObject references (g_list_free_full)
//   GStringList     a GList of g_free'd strings
//
//   GErrorPtr err;
//   GObjectPtr<GFileInfo> fi(g_file_query_info(f, ..., OutError(err)));
// Include GIO before Qt (QT_NO_KEYWORDS is set; GIO's headers use `signals`).
#pragma once

#include "platform/linux/GioLazy.h"

#include <memory>

namespace zem::gio {

struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct Free {
    void operator()(gpointer p) const { g_free(p); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct StrvFree {
    void operator()(gchar** v) const { g_strfreev(v); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct ObjectListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct StringListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_free); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;
using GCharPtr = std::unique_ptr<gchar, Free>;
using GErrorPtr = std::unique_ptr<GError, ErrorFree>;
using GStrvPtr = std::unique_ptr<gchar*, StrvFree>;
using GVariantPtr = std::unique_ptr<GVariant, VariantUnref>;
using GObjectList = std::unique_ptr<GList, ObjectListFree>;
using GStringList = std::unique_ptr<GList, StringListFree>;

// A GError** for a call whose error the holder then owns.
class OutError {
public:
    explicit OutError(GErrorPtr& holder) : holder_(holder) {}
    ~OutError() {
        if (raw_) holder_.reset(raw_);
    }
    OutError(const OutError&) = delete;
    OutError& operator=(const OutError&) = delete;
    operator GError**() { return &raw_; }

private:
    GErrorPtr& holder_;
    GError* raw_ = nullptr;
};

// Appends an owned element to a list held by a holder.
template <class Holder>
void Append(Holder& list, gpointer element) {
    GList* l = list.release();
    list.reset(g_list_append(l, element));
}

}  // namespace zem::gio
