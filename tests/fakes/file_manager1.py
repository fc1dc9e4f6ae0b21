#!/usr/bin/python3
"""A fake org.freedesktop.FileManager1 on the session bus for tests.

Every ShowItems call is appended to RECORD_FILE as one JSON line {"uris": [...], "startup": ...}.
RECORD_FILE is created once the bus name is owned, so its existence means "ready".
With HOLD_FILE, each ShowItems is answered only once HOLD_FILE exists (a file manager that is
still starting).
Usage: file_manager1.py RECORD_FILE [HOLD_FILE]
"""
import json
import os
import sys

import dbus.service
from gi.repository import GLib

from session_bus import RecordingObject, serve

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(RecordingObject):
    def __init__(self, bus, path, record_file, hold_file):
        super().__init__(bus, path, record_file)
        self.hold_file = hold_file

    @dbus.service.method(NAME, in_signature="ass", out_signature="",
                         async_callbacks=("reply", "error"))
    def ShowItems(self, uris, startup_id, reply, error):
        self.record(json.dumps({"uris": [str(u) for u in uris], "startup": str(startup_id)}))
        if not self.hold_file:
            reply()
            return

        def answer_when_released():
            if not os.path.exists(self.hold_file):
                return True
            reply()
            return False

        GLib.timeout_add(20, answer_when_released)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        pass


if __name__ == "__main__":
    hold = sys.argv[2] if len(sys.argv) > 2 else None
    serve(NAME, sys.argv[1], lambda bus: FileManager(bus, PATH, sys.argv[1], hold))
