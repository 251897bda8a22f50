#!/usr/bin/python3
# A real GTK 3 status icon (GtkStatusIcon, XEmbed) for the X11 suite. It
# writes into the log given as its first argument: "embedded <window id>"
# once a tray holds it, "activate" for a left click, "popup <button>" for a
# right click, or "unavailable <reason>" when GTK 3 cannot start here (and
# ends with status 77).
# Usage: gtk_status_icon.py LOG [--file PICTURE]
# With --file the icon shows that picture (scaled by GTK to the tray's
# size), else the theme's "dialog-information".
import sys

log = open(sys.argv[1], "a", buffering=1)
picture = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--file" else None

try:
    import gi

    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk  # noqa: E402

    started = Gtk.init_check(sys.argv[:1])
    if not (started[0] if isinstance(started, tuple) else started):
        raise RuntimeError("Gtk.init_check failed (no display?)")
except (ImportError, ValueError, RuntimeError) as e:
    log.write("unavailable %s\n" % e)
    sys.exit(77)

if picture:
    icon = Gtk.StatusIcon.new_from_file(picture)
else:
    icon = Gtk.StatusIcon.new_from_icon_name("dialog-information")
icon.set_tooltip_text("GTK status icon")


def embedded(*_):
    if icon.is_embedded():
        log.write("embedded %d\n" % icon.get_x11_window_id())


icon.connect("notify::embedded", embedded)
icon.connect("activate", lambda *_: log.write("activate\n"))
icon.connect("popup-menu", lambda _i, button, _t: log.write("popup %d\n" % button))
GLib.idle_add(embedded)
Gtk.main()
