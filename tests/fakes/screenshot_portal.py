#!/usr/bin/python3
"""A desktop's Screenshot and Access backends (org.freedesktop.impl.portal.Screenshot, .Access)
for the real xdg-desktop-portal frontend, on the session bus. Screenshot answers as the answer
says (org.tovrin.Test.Answer(s), at first "picture"): "picture" writes a 6x4 PNG beside
RECORD_FILE and names it (code 0), "cancel" answers 1, "fail" answers 2, "silent" never answers (as a
desktop busy with another client's screenshot). AccessDialog grants, or refuses after
org.tovrin.Test.RefuseAccess(true). Each Screenshot ({"parent_window": ..., "options": {...}}),
AccessDialog ({"parent_window": ...}) and each Close of a Request is appended to RECORD_FILE as
one JSON line with its "call".
Usage: screenshot_portal.py RECORD_FILE"""
import json
import os
import sys
import struct
import zlib

import dbus
import dbus.service

from screencast_portal import plain
from session_bus import RecordingObject, serve

NAME = "org.freedesktop.impl.portal.desktop.tovrintest"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.Screenshot"
ACCESS = "org.freedesktop.impl.portal.Access"
REQUEST = "org.freedesktop.impl.portal.Request"


def png(width, height, rgb):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Request(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.backend = backend

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.backend.record(json.dumps({"call": "Close"}))
        self.remove_from_connection()


class Backend(RecordingObject):
    def __init__(self, bus, record_file):
        super().__init__(bus, PATH, record_file)
        self.bus = bus
        self.folder = os.path.dirname(os.path.abspath(record_file))
        self.answer = "picture"
        self.refuse_access = False
        self.waiting = []  # the unanswered calls stay alive

    @dbus.service.method(IFACE, in_signature="ossa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def Screenshot(self, handle, app_id, parent_window, options, reply, error):
        self.record(json.dumps({"call": "Screenshot", "parent_window": str(parent_window),
                                "options": plain(options)}))
        if self.answer == "silent":
            self.waiting.append((Request(self.bus, handle, self), reply))
            return
        if self.answer == "picture":
            path = os.path.join(self.folder, "Bildschirmfoto.png")
            with open(path, "wb") as f:
                f.write(png(6, 4, (200, 40, 10)))
            reply(dbus.UInt32(0), dbus.Dictionary({"uri": "file://" + path}, signature="sv"))
            return
        reply(dbus.UInt32(1 if self.answer == "cancel" else 2),
              dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(ACCESS, in_signature="osssssa{sv}", out_signature="ua{sv}")
    def AccessDialog(self, handle, app_id, parent_window, title, subtitle, body, options):
        self.record(json.dumps({"call": "AccessDialog", "parent_window": str(parent_window)}))
        return (dbus.UInt32(1 if self.refuse_access else 0),
                dbus.Dictionary({}, signature="sv"))

    @dbus.service.method("org.tovrin.Test", in_signature="s", out_signature="")
    def Answer(self, answer):
        self.answer = str(answer)

    @dbus.service.method("org.tovrin.Test", in_signature="b", out_signature="")
    def RefuseAccess(self, refuse):
        self.refuse_access = bool(refuse)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(2)}


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Backend(bus, sys.argv[1]))
