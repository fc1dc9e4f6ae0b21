#!/usr/bin/env python3
"""A native Wayland window of another program that fills the display with a picture, so a
capture has something to show that is not one flat colour. Writes the ready file once the
window is fullscreen and drawn at the display's size. With a clicks file, each press of a
pointer button on it is appended there as "x y" (window pixels, the display's).
Usage: wayland_picture.py <png> <ready file> [<clicks file>]"""
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402

Gdk.set_allowed_backends("wayland")
picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
ready_file = sys.argv[2]
window = Gtk.Window(title="picture")
area = Gtk.DrawingArea()
window.add(area)
state = {"fullscreen": False, "ready": False}


def draw(widget, cr):
    Gdk.cairo_set_source_pixbuf(cr, picture, 0, 0)
    cr.paint()
    size = widget.get_allocation()
    if (state["fullscreen"] and not state["ready"] and size.width == picture.get_width()
            and size.height == picture.get_height()):
        state["ready"] = True
        # The frame drawn now reaches the screen with the next commit: ready after that.
        GLib.idle_add(lambda: open(ready_file, "w").close())
    return False


def on_state(widget, event):
    state["fullscreen"] = bool(event.new_window_state & Gdk.WindowState.FULLSCREEN)
    area.queue_draw()
    return False


def reload():
    global picture
    picture = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
    area.queue_draw()
    return GLib.SOURCE_CONTINUE


def pressed(_widget, event):
    with open(sys.argv[3], "a", encoding="utf-8") as f:
        f.write(f"{int(event.x)} {int(event.y)}\n")
    return False


area.connect("draw", draw)
if len(sys.argv) > 3:
    area.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
    area.connect("button-press-event", pressed)
window.connect("window-state-event", on_state)
window.connect("destroy", Gtk.main_quit)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, reload)
window.fullscreen()
window.show_all()
Gtk.main()
