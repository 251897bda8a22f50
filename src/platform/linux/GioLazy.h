// GIO and GObject, loaded on first use. The shell at rest calls neither; as
// link-time dependencies they and the libraries they pull in (libmount,
// libblkid, libselinux, libffi) would cost every run their relocated data
// and GObject's type registry, about 150 kB of private memory.
//
// Include this instead of <gio/gio.h>: each GIO and GObject function used
// here is named by a macro that finds the function in the library, loaded
// at the first such call (once per call site, then a plain pointer call).
// The types are the headers' own, so a call is checked as before. GLib
// itself (g_free, lists, variants) is linked: Qt loads it anyway.
// Include GIO before Qt (QT_NO_KEYWORDS is set; GIO's headers use `signals`).
#pragma once

#include "platform/linux/LazyFunction.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace zem::gio {

// The address of a GIO or GObject function. The first call loads GIO; a
// library that cannot be loaded or lacks the function ends the program
// with a message (as a missing library would have at start).
void* Function(const char* name);

}  // namespace zem::gio

#define ZEM_GIO_FUNCTION(name) ZEM_LAZY_FUNCTION(::zem::gio::Function, name)

#define g_app_info_get_all ZEM_GIO_FUNCTION(g_app_info_get_all)
#define g_app_info_get_default_for_type ZEM_GIO_FUNCTION(g_app_info_get_default_for_type)
#define g_app_info_get_default_for_uri_scheme \
    ZEM_GIO_FUNCTION(g_app_info_get_default_for_uri_scheme)
#define g_app_info_get_executable ZEM_GIO_FUNCTION(g_app_info_get_executable)
#define g_app_info_get_icon ZEM_GIO_FUNCTION(g_app_info_get_icon)
#define g_app_info_get_id ZEM_GIO_FUNCTION(g_app_info_get_id)
#define g_app_info_get_name ZEM_GIO_FUNCTION(g_app_info_get_name)
#define g_app_info_get_type ZEM_GIO_FUNCTION(g_app_info_get_type)
#define g_app_info_launch ZEM_GIO_FUNCTION(g_app_info_launch)
#define g_app_info_should_show ZEM_GIO_FUNCTION(g_app_info_should_show)
#define g_app_launch_context_new ZEM_GIO_FUNCTION(g_app_launch_context_new)
#define g_app_launch_context_setenv ZEM_GIO_FUNCTION(g_app_launch_context_setenv)
#define g_bus_get_sync ZEM_GIO_FUNCTION(g_bus_get_sync)
#define g_dbus_connection_call ZEM_GIO_FUNCTION(g_dbus_connection_call)
#define g_dbus_connection_call_sync ZEM_GIO_FUNCTION(g_dbus_connection_call_sync)
#define g_dbus_connection_flush_sync ZEM_GIO_FUNCTION(g_dbus_connection_flush_sync)
#define g_desktop_app_info_get_categories ZEM_GIO_FUNCTION(g_desktop_app_info_get_categories)
#define g_desktop_app_info_get_filename ZEM_GIO_FUNCTION(g_desktop_app_info_get_filename)
#define g_desktop_app_info_get_string ZEM_GIO_FUNCTION(g_desktop_app_info_get_string)
#define g_desktop_app_info_get_type ZEM_GIO_FUNCTION(g_desktop_app_info_get_type)
#define g_desktop_app_info_launch_uris_as_manager \
    ZEM_GIO_FUNCTION(g_desktop_app_info_launch_uris_as_manager)
#define g_desktop_app_info_new ZEM_GIO_FUNCTION(g_desktop_app_info_new)
#define g_desktop_app_info_new_from_filename ZEM_GIO_FUNCTION(g_desktop_app_info_new_from_filename)
#define g_file_get_path ZEM_GIO_FUNCTION(g_file_get_path)
#define g_file_get_uri ZEM_GIO_FUNCTION(g_file_get_uri)
#define g_file_icon_get_file ZEM_GIO_FUNCTION(g_file_icon_get_file)
#define g_file_icon_get_type ZEM_GIO_FUNCTION(g_file_icon_get_type)
#define g_file_info_get_content_type ZEM_GIO_FUNCTION(g_file_info_get_content_type)
#define g_file_new_for_commandline_arg ZEM_GIO_FUNCTION(g_file_new_for_commandline_arg)
#define g_file_new_for_path ZEM_GIO_FUNCTION(g_file_new_for_path)
#define g_file_query_info ZEM_GIO_FUNCTION(g_file_query_info)
#define g_icon_to_string ZEM_GIO_FUNCTION(g_icon_to_string)
#define g_object_unref ZEM_GIO_FUNCTION(g_object_unref)
#define g_themed_icon_get_names ZEM_GIO_FUNCTION(g_themed_icon_get_names)
#define g_themed_icon_get_type ZEM_GIO_FUNCTION(g_themed_icon_get_type)
#define g_type_check_instance_cast ZEM_GIO_FUNCTION(g_type_check_instance_cast)
#define g_type_check_instance_is_a ZEM_GIO_FUNCTION(g_type_check_instance_is_a)
