#!/usr/bin/python3
# A real GTK 3 status icon (GtkStatusIcon, XEmbed) for the X11 suite. It
# writes into the log given as its argument: "embedded <window id>" once a
# tray holds it, "activate" for a left click, "popup <button>" for a right
# click.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

log = open(sys.argv[1], "a", buffering=1)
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
