#!/usr/bin/env python3
"""A small window that offers one file as text/uri-list when dragged from, for the editor's
drop test. Writes the ready file once mapped.  drag_source.py <file> <ready file>"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

path, ready = sys.argv[1], sys.argv[2]
uri = GLib.filename_to_uri(path, None)

window = Gtk.Window(title="drag-source")
window.set_default_size(120, 120)
window.move(0, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label="Bild"))
window.add(box)
box.drag_source_set(
    Gdk.ModifierType.BUTTON1_MASK,
    [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
    Gdk.DragAction.COPY,
)


def on_get(_widget, _context, data, _info, _time):
    data.set_uris([uri])


box.connect("drag-data-get", on_get)
window.connect("destroy", Gtk.main_quit)


def on_mapped(*_):
    with open(ready, "w") as f:
        f.write("ready\n")


window.connect("map-event", on_mapped)
window.show_all()
Gtk.main()
