#!/usr/bin/env python3
"""A native Wayland window of another program over the others, at the size of its picture and
without a frame of its own (no title bar, no shadow), so the desktop's picture of that window is
exactly the picture. Writes the ready file once the window has the keyboard focus and was drawn
at that size.
Usage: wayland_window.py <png> <ready file>"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402

Gdk.set_allowed_backends("wayland")
picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
ready_file = sys.argv[2]
window = Gtk.Window(title="window")
window.set_decorated(False)
window.set_resizable(False)
area = Gtk.DrawingArea()
area.set_size_request(picture.get_width(), picture.get_height())
window.add(area)
state = {"ready": False}


def check_ready(*_args):
    size = area.get_allocation()
    if (not state["ready"] and window.is_active() and size.width == picture.get_width()
            and size.height == picture.get_height()):
        state["ready"] = True
        # The frame drawn now reaches the screen with the next commit: ready after that.
        GLib.idle_add(lambda: open(ready_file, "w").close())


def draw(_widget, cr):
    Gdk.cairo_set_source_pixbuf(cr, picture, 0, 0)
    cr.paint()
    GLib.idle_add(check_ready)
    return False


area.connect("draw", draw)
window.connect("notify::is-active", lambda *_: area.queue_draw())
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
