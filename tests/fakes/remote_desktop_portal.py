#!/usr/bin/python3
"""A desktop's RemoteDesktop backend (org.freedesktop.impl.portal.RemoteDesktop) for the real
xdg-desktop-portal frontend, on the session bus. It grants a keyboard without asking (or
refuses, when started with --refuse) and appends each SelectDevices (its options) and each
NotifyKeyboardKeysym ({"keysym": ..., "state": ...}) to RECORD_FILE as one JSON line.
Usage: remote_desktop_portal.py RECORD_FILE [--refuse]"""
import json
import sys

import dbus
import dbus.service

from screencast_portal import Session, plain
from session_bus import RecordingObject, serve

NAME = "org.freedesktop.impl.portal.desktop.tovrintest"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.RemoteDesktop"


class Backend(RecordingObject):
    def __init__(self, bus, record_file, refuse):
        super().__init__(bus, PATH, record_file)
        self.bus = bus
        self.refuse = refuse

    def session_closed(self):
        pass

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.session = Session(self.bus, session_handle, self)
        return dbus.UInt32(0), dbus.Dictionary({"session_id": str(session_handle)},
                                               signature="sv")

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectDevices(self, handle, session_handle, app_id, options):
        self.record(json.dumps({"call": "SelectDevices", "options": plain(options)}))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(IFACE, in_signature="oossa{sv}", out_signature="ua{sv}")
    def Start(self, handle, session_handle, app_id, parent_window, options):
        if self.refuse:
            return dbus.UInt32(1), dbus.Dictionary({}, signature="sv")
        return dbus.UInt32(0), dbus.Dictionary({
            "devices": dbus.UInt32(1), "persist_mode": dbus.UInt32(2),
            "restore_data": dbus.Struct(("tovrintest", dbus.UInt32(1),
                                         dbus.String("keyboard", variant_level=1)))},
            signature="sv")

    @dbus.service.method(IFACE, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session_handle, options, keysym, state):
        self.record(json.dumps({"call": "NotifyKeyboardKeysym", "keysym": int(keysym),
                                "state": int(state)}))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(2), "AvailableDeviceTypes": dbus.UInt32(7)}


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Backend(bus, sys.argv[1], "--refuse" in sys.argv[2:]))
