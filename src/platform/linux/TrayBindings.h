// xcb's Composite and Damage bindings, loaded when the tray starts (after
// the bar is shown) where it is to draw icons with alpha. As link-time
// dependencies they would be loaded before main, about 0.2 ms on the way to
// the bar's first paint.
//
// Include this instead of <xcb/composite.h> and <xcb/damage.h>: each
// function used is named by a macro that finds it in its library at the
// first call (once per call site, then a plain pointer call). The types are
// the headers' own, so a call is checked as before. Call Load() first: a
// function is only called once it said yes.
#pragma once

#include "platform/linux/LazyFunction.h"

#include <xcb/composite.h>
#include <xcb/damage.h>

namespace zem::traybind {

// Loads both bindings, once; false when either is missing (the tray then
// draws its icons without alpha).
bool Load();
// The address of a function of a loaded binding.
void* Function(const char* name);
// The Damage extension's identity, for xcb_get_extension_data.
xcb_extension_t* DamageId();

}  // namespace zem::traybind

#define ZEM_TRAY_FUNCTION(name) ZEM_LAZY_FUNCTION(::zem::traybind::Function, name)

#define xcb_composite_query_version ZEM_TRAY_FUNCTION(xcb_composite_query_version)
#define xcb_composite_query_version_reply ZEM_TRAY_FUNCTION(xcb_composite_query_version_reply)
#define xcb_composite_redirect_window ZEM_TRAY_FUNCTION(xcb_composite_redirect_window)
#define xcb_damage_create ZEM_TRAY_FUNCTION(xcb_damage_create)
#define xcb_damage_destroy ZEM_TRAY_FUNCTION(xcb_damage_destroy)
#define xcb_damage_query_version ZEM_TRAY_FUNCTION(xcb_damage_query_version)
#define xcb_damage_query_version_reply ZEM_TRAY_FUNCTION(xcb_damage_query_version_reply)
#define xcb_damage_subtract ZEM_TRAY_FUNCTION(xcb_damage_subtract)
