#!/usr/bin/env python3
"""The desktop portal's own picture of the screen, as another program gets it: Screenshot with
interactive false; the file it names is copied to <out> and removed.
Usage: portal_shot.py <out.png>"""
import os
import shutil
import sys
from urllib.parse import unquote, urlparse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
token = f"check{os.getpid()}"
sender = bus.get_unique_name()[1:].replace(".", "_")
path = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"
loop = GLib.MainLoop()
answer = {}


def on_response(_conn, _sender, _path, _iface, _signal, params):
    answer["code"], answer["results"] = params.unpack()
    loop.quit()


bus.signal_subscribe("org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request",
                     "Response", path, None, Gio.DBusSignalFlags.NONE, on_response)
bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "org.freedesktop.portal.Screenshot", "Screenshot",
              GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                             "interactive": GLib.Variant("b", False)})),
              GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1, None)
GLib.timeout_add_seconds(60, loop.quit)
loop.run()
if not answer:
    sys.exit("the portal did not answer within 60 s")
if answer.get("code") != 0:
    sys.exit(f"the portal answered {answer}")
source = unquote(urlparse(answer["results"]["uri"]).path)
shutil.copyfile(source, sys.argv[1])
os.unlink(source)
