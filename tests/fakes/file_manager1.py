#!/usr/bin/python3
"""A fake org.freedesktop.FileManager1 on the session bus for tests.

Every ShowItems call is appended to RECORD_FILE as one JSON line {"uris": [...], "startup": ...}.
RECORD_FILE is created once the bus name is owned, so its existence means "ready".
Usage: file_manager1.py RECORD_FILE
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record_file):
        super().__init__(bus, PATH)
        self.record_file = record_file

    def record(self, entry):
        with open(self.record_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.record({"uris": [str(u) for u in uris], "startup": str(startup_id)})

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup_id):
        pass


def main():
    record_file = sys.argv[1]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    FileManager(bus, record_file)
    open(record_file, "a", encoding="utf-8").close()
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
