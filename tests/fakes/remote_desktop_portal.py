#!/usr/bin/python3
"""A desktop's RemoteDesktop backend (org.freedesktop.impl.portal.RemoteDesktop) for the real
xdg-desktop-portal frontend, on the session bus. It grants a keyboard without asking (or
refuses, when started with --refuse) and appends each SelectDevices (its options) and each
NotifyKeyboardKeysym ({"keysym": ..., "state": ...}) to RECORD_FILE as one JSON line.
With --mutter BUS_ADDRESS it stands in for GNOME's backend, whose consent dialog nobody can
click headless: each started session types through a remote desktop session of mutter's own
(org.gnome.Mutter.RemoteDesktop on that bus), so the keys go through the compositor to the
focused window; and since one frontend serves the program, it also hands on Screenshot (and
grants Access) to that bus's own portal, so pictures are the shell's.
Usage: remote_desktop_portal.py RECORD_FILE [--refuse] [--mutter BUS_ADDRESS]"""
import json
import sys

import dbus
import dbus.service

from screencast_portal import Session, plain, stop_mutter_session
from session_bus import RecordingObject, serve

NAME = "org.freedesktop.impl.portal.desktop.tovrintest"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.RemoteDesktop"
MUTTER = "org.gnome.Mutter.RemoteDesktop"
PORTAL = "org.freedesktop.portal.Desktop"


class Backend(RecordingObject):
    def __init__(self, bus, record_file, refuse, desktop_bus):
        super().__init__(bus, PATH, record_file)
        self.bus = bus
        self.refuse = refuse
        self.desktop = dbus.bus.BusConnection(desktop_bus) if desktop_bus else None
        self.mutter_session = None
        self.shots = 0

    def session_closed(self):
        stop_mutter_session(self.mutter_session, MUTTER)
        self.mutter_session = None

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
        if self.desktop is not None:
            self.session_closed()
            remote = self.desktop.get_object(MUTTER, "/org/gnome/Mutter/RemoteDesktop")
            path = remote.CreateSession(dbus_interface=MUTTER)
            self.mutter_session = self.desktop.get_object(MUTTER, path)
            self.mutter_session.Start(dbus_interface=MUTTER + ".Session")
        return dbus.UInt32(0), dbus.Dictionary({
            "devices": dbus.UInt32(1), "persist_mode": dbus.UInt32(2),
            "restore_data": dbus.Struct(("tovrintest", dbus.UInt32(1),
                                         dbus.String("keyboard", variant_level=1)))},
            signature="sv")

    @dbus.service.method(IFACE, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session_handle, options, keysym, state):
        if self.mutter_session is not None:
            self.mutter_session.NotifyKeyboardKeysym(dbus.UInt32(keysym), dbus.Boolean(state != 0),
                                                     dbus_interface=MUTTER + ".Session")
        self.record(json.dumps({"call": "NotifyKeyboardKeysym", "keysym": int(keysym),
                                "state": int(state)}))

    @dbus.service.method("org.freedesktop.impl.portal.Screenshot", in_signature="ossa{sv}",
                         out_signature="ua{sv}", async_callbacks=("reply", "error"))
    def Screenshot(self, handle, app_id, parent_window, options, reply, error):
        self.shots += 1
        token = "tovrintest%d" % self.shots
        sender = self.desktop.get_unique_name()[1:].replace(".", "_")
        request = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
        watch = []

        def answered(code, results):
            watch[0].remove()
            reply(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))

        watch.append(self.desktop.add_signal_receiver(
            answered, "Response", "org.freedesktop.portal.Request", PORTAL, request))
        asked = dbus.Dictionary({"handle_token": token,
                                 "interactive": dbus.Boolean(False)}, signature="sv")
        self.desktop.get_object(PORTAL, "/org/freedesktop/portal/desktop").Screenshot(
            "", asked, dbus_interface="org.freedesktop.portal.Screenshot",
            reply_handler=lambda _path: None, error_handler=error)

    @dbus.service.method("org.freedesktop.impl.portal.Access", in_signature="osssssa{sv}",
                         out_signature="ua{sv}")
    def AccessDialog(self, handle, app_id, parent_window, title, subtitle, body, options):
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == IFACE:
            return {"version": dbus.UInt32(2), "AvailableDeviceTypes": dbus.UInt32(7)}
        return {"version": dbus.UInt32(1)}


if __name__ == "__main__":
    args = sys.argv[2:]
    desktop_bus = args[args.index("--mutter") + 1] if "--mutter" in args else None
    serve(NAME, sys.argv[1], lambda bus: Backend(bus, sys.argv[1], "--refuse" in args, desktop_bus))
