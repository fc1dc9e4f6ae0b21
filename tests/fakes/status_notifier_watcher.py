#!/usr/bin/python3
"""A fake org.kde.StatusNotifierWatcher on the session bus for tests.

Every registered item is appended to RECORD_FILE as one line "<bus name> <object path>".
RECORD_FILE is created once the bus name is owned, so its existence means "ready".
Usage: status_notifier_watcher.py RECORD_FILE
"""
import sys

import dbus
import dbus.service

from session_bus import RecordingObject, serve

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
PROPS = "org.freedesktop.DBus.Properties"


class Watcher(RecordingObject):
    def __init__(self, bus, record_file):
        super().__init__(bus, PATH, record_file)
        self.items = []

    @dbus.service.method(NAME, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Items register with their object path (then the sender names them) or a bus name.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(f"{name}{path}")
        self.record(f"{name} {path}")
        self.StatusNotifierItemRegistered(f"{name}{path}")

    @dbus.service.method(NAME, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    def _props(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self._props()[prop]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._props()


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Watcher(bus, sys.argv[1]))
