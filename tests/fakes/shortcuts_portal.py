#!/usr/bin/python3
"""A desktop's GlobalShortcuts backend (org.freedesktop.impl.portal.GlobalShortcuts) for the
real xdg-desktop-portal frontend, on the session bus. It binds whatever it is asked to bind,
appends each CreateSession and BindShortcuts as one JSON line
{"call": ..., "session": ..., "shortcuts": [[id, {"description": ..., "preferred_trigger": ...}]]}
to RECORD_FILE, and presses a bound shortcut when told to: org.tovrin.Test.Press(id) emits
Activated and Deactivated for the last session.
Usage: shortcuts_portal.py RECORD_FILE"""
import json
import sys
import time

import dbus
import dbus.service

from session_bus import RecordingObject, serve

NAME = "org.freedesktop.impl.portal.desktop.tovrintest"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.GlobalShortcuts"


def plain(shortcuts):
    return [[str(i), {str(k): str(v) for k, v in props.items()}] for i, props in shortcuts]


class Backend(RecordingObject):
    def __init__(self, bus, record_file):
        super().__init__(bus, PATH, record_file)
        self.session = None

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.session = session_handle
        self.record(json.dumps({"call": "CreateSession", "session": str(session_handle),
                                "shortcuts": plain(options.get("shortcuts", []))}))
        return dbus.UInt32(0), dbus.Dictionary({"session_id": str(session_handle)},
                                               signature="sv")

    @dbus.service.method(IFACE, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        self.record(json.dumps({"call": "BindShortcuts", "session": str(session_handle),
                                "shortcuts": plain(shortcuts)}))
        bound = dbus.Array([dbus.Struct((i, dbus.Dictionary(
            {"description": props.get("description", ""),
             "trigger_description": props.get("preferred_trigger", "")}, signature="sv")))
            for i, props in shortcuts], signature="(sa{sv})")
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": bound}, signature="sv")

    @dbus.service.method(IFACE, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.method("org.tovrin.Test", in_signature="s", out_signature="")
    def Press(self, shortcut_id):
        stamp = dbus.UInt64(int(time.monotonic() * 1000))
        self.Activated(self.session, shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))
        self.Deactivated(self.session, shortcut_id, stamp, dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return dbus.UInt32(1)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(1)}


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Backend(bus, sys.argv[1]))
