#!/usr/bin/python3
"""A GTK window standing in for the outside application: titled TITLE, it writes READY_FILE
once it is shown (and READY_FILE.focused once it has the keyboard focus), and on Ctrl+V reads the clipboard's image/png and writes it to OUT_FILE
(written under a temporary name and renamed, so a reader never sees half a file). Every key
press is appended to OUT_FILE.keys as "keyname state". Runs until it is killed.
Usage: paste_target.py TITLE READY_FILE OUT_FILE"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE, READY, OUT = sys.argv[1], sys.argv[2], sys.argv[3]


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, path)


def on_contents(_clipboard, selection):
    data = selection.get_data() if selection is not None else None
    write_atomically(OUT, data or b"")


def on_key(_widget, event):
    name = Gdk.keyval_name(event.keyval) or str(event.keyval)
    with open(OUT + ".keys", "a") as f:
        f.write(f"{name} {int(event.state)}\n")
    if event.keyval in (Gdk.KEY_v, Gdk.KEY_V) and event.state & Gdk.ModifierType.CONTROL_MASK:
        clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
        clipboard.request_contents(Gdk.Atom.intern("image/png", False), on_contents)
    return True


def on_mapped(_widget, _event):
    GLib.idle_add(lambda: write_atomically(READY, b"ready") and False)
    return False


def on_focused(_widget, _event):
    GLib.idle_add(lambda: write_atomically(READY + ".focused", b"focused") and False)
    return False


window = Gtk.Window(title=TITLE)
window.set_default_size(320, 200)
window.move(400, 300)
window.connect("key-press-event", on_key)
window.connect("map-event", on_mapped)
window.connect("focus-in-event", on_focused)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
