#!/usr/bin/python3
"""A fake org.freedesktop.FileManager1 on the session bus for tests.

Every ShowItems call is appended to RECORD_FILE as one JSON line {"uris": [...], "startup": ...}.
RECORD_FILE is created once the bus name is owned, so its existence means "ready".
Usage: file_manager1.py RECORD_FILE
"""
import json
import sys

import dbus.service

from session_bus import RecordingObject, serve

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(RecordingObject):
    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.record(json.dumps({"uris": [str(u) for u in uris], "startup": str(startup_id)}))

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        pass


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: FileManager(bus, PATH, sys.argv[1]))
