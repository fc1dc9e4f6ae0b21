#!/usr/bin/python3
"""A desktop's ScreenCast backend (org.freedesktop.impl.portal.ScreenCast) for the real
xdg-desktop-portal frontend, on the session bus. It shares one monitor without asking; each
started session gets a stream of its own, as a desktop's would: with --pattern WIDTH HEIGHT
[SPEED] GStreamer's colour bars sent into PipeWire at 30 fps (gst-launch-1.0 videotestsrc !
pipewiresink), scrolling SPEED pixels a frame (default 0: a still screen), with --dmabuf WIDTH
HEIGHT PRODUCER the screen our PipeWire producer shares in linear DMA-BUF
(tests/fakes/dmabuf_producer.cpp, built), with --mutter BUS_ADDRESS a stream of the
compositor's own monitor that it asks mutter for (org.gnome.Mutter.ScreenCast on that bus). Each CreateSession, SelectSources and
Start is appended to RECORD_FILE as one JSON line {"call": ..., "options": {...}}; the options
name what was asked (types, cursor_mode, persist_mode, restore_data). org.tovrin.Test.Close()
ends the last session as a user would who stops the sharing; org.tovrin.Test.Kill() ends the
last stream's producer alone; org.tovrin.Test.Refuse(b) makes the next Start answer
"cancelled". With --mutter it also answers Screenshot (and the Access question before it) with
the desktop's own picture, asked of that bus's portal, so a test on a bus of its own still has
the desktop's screenshots.
Usage: screencast_portal.py RECORD_FILE (--pattern WIDTH HEIGHT [SPEED] |
                              --dmabuf WIDTH HEIGHT PRODUCER | --mutter BUS_ADDRESS)"""
import json
import os
import subprocess
import sys
import tempfile

import dbus
import dbus.service
from gi.repository import GLib

from session_bus import RecordingObject, serve

NAME = "org.freedesktop.impl.portal.desktop.tovrintest"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.impl.portal.ScreenCast"
SESSION_IFACE = "org.freedesktop.impl.portal.Session"
MUTTER = "org.gnome.Mutter.ScreenCast"


def plain(value):
    if isinstance(value, (dbus.Struct, tuple, list, dbus.Array)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return int(value)


def stop_mutter_session(session, interface):
    """Stops a session of mutter's (None: none), also one mutter has ended already."""
    if session is None:
        return
    try:
        session.Stop(dbus_interface=interface + ".Session")
    except dbus.DBusException:
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, backend):
        super().__init__(bus, path)
        self.backend = backend

    @dbus.service.method(SESSION_IFACE, in_signature="", out_signature="")
    def Close(self):
        self.backend.record(json.dumps({"call": "Close", "options": {}}))
        self.backend.session_closed()
        self.remove_from_connection()

    @dbus.service.signal(SESSION_IFACE, signature="")
    def Closed(self):
        pass


class Backend(RecordingObject):
    def __init__(self, bus, record_file, source):
        super().__init__(bus, PATH, record_file)
        self.bus = bus
        self.source = source
        self.session = None
        self.refuse = False
        self.mutter_session = None
        self.producer = None
        if source[0] == "--mutter":
            self.mutter_bus = dbus.bus.BusConnection(source[1])

    def session_closed(self):
        self.stop_mutter()

    def stop_mutter(self):
        self.stop_producer()
        stop_mutter_session(self.mutter_session, MUTTER)
        self.mutter_session = None

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.record(json.dumps({"call": "CreateSession", "options": {}}))
        self.session = Session(self.bus, session_handle, self)
        return dbus.UInt32(0), dbus.Dictionary({"session_id": str(session_handle)},
                                               signature="sv")

    @dbus.service.method(IFACE, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectSources(self, handle, session_handle, app_id, options):
        self.cursor_mode = int(options.get("cursor_mode", 1))
        self.record(json.dumps({"call": "SelectSources", "options": plain(options)}))
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method(IFACE, in_signature="oossa{sv}", out_signature="ua{sv}",
                         async_callbacks=("reply", "error"))
    def Start(self, handle, session_handle, app_id, parent_window, options, reply, error):
        self.record(json.dumps({"call": "Start", "options": plain(options)}))
        if self.refuse:
            return reply(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))

        def answer(node, width, height):
            stream = dbus.Struct((dbus.UInt32(node), dbus.Dictionary({
                "position": dbus.Struct((dbus.Int32(0), dbus.Int32(0))),
                "size": dbus.Struct((dbus.Int32(width), dbus.Int32(height))),
                "source_type": dbus.UInt32(1)}, signature="sv")))
            reply(dbus.UInt32(0), dbus.Dictionary({
                "streams": dbus.Array([stream], signature="(ua{sv})"),
                "persist_mode": dbus.UInt32(2),
                "restore_data": dbus.Struct(("tovrintest", dbus.UInt32(1),
                                             dbus.String("monitor-0", variant_level=1))),
            }, signature="sv"))

        if self.source[0] == "--pattern":
            speed = int(self.source[3]) if len(self.source) > 3 else 0
            return self.start_pattern(int(self.source[1]), int(self.source[2]), speed, answer,
                                      error)
        if self.source[0] == "--dmabuf":
            return self.start_dmabuf(int(self.source[1]), int(self.source[2]), self.source[3],
                                     answer, error)
        self.start_mutter(answer, error)

    def stop_producer(self):
        if self.producer is not None:
            self.producer.kill()
            self.producer.wait()
            self.producer = None

    def start_pattern(self, width, height, speed, answer, error):
        self.stop_producer()
        name = "tovrin-test-screen-%d-%d" % (os.getpid(), id(self))
        self.producer = subprocess.Popen(
            ["gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=smpte",
             "horizontal-speed=%d" % speed, "!",
             "video/x-raw,format=BGRx,width=%d,height=%d,framerate=30/1" % (width, height), "!",
             "pipewiresink", "mode=provide",
             "stream-properties=p,node.name=%s,media.class=Video/Source" % name],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tries = [0]

        def look():
            dump = subprocess.run(["pw-dump"], capture_output=True, text=True).stdout
            for o in json.loads(dump or "[]"):
                if o.get("info", {}).get("props", {}).get("node.name") == name:
                    answer(o["id"], width, height)
                    return False
            tries[0] += 1
            if tries[0] > 200:
                error(dbus.DBusException("the test stream did not appear"))
                return False
            return True

        GLib.timeout_add(50, look)

    def start_dmabuf(self, width, height, producer, answer, error):
        self.stop_producer()
        id_file = os.path.join(tempfile.mkdtemp(prefix="tovrin-dmabuf-"), "node")
        self.producer = subprocess.Popen([producer, id_file, str(width), str(height)],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tries = [0]

        def look():
            if os.path.exists(id_file):
                with open(id_file, encoding="utf-8") as f:
                    answer(int(f.read()), width, height)
                return False
            tries[0] += 1
            if tries[0] > 200 or self.producer.poll() is not None:
                error(dbus.DBusException("the DMA-BUF producer did not come up"))
                return False
            return True

        GLib.timeout_add(50, look)

    def start_mutter(self, answer, error):
        screencast = self.mutter_bus.get_object(MUTTER, "/org/gnome/Mutter/ScreenCast")
        path = screencast.CreateSession(dbus.Dictionary({}, signature="sv"),
                                        dbus_interface=MUTTER)
        self.mutter_session = self.mutter_bus.get_object(MUTTER, path)
        # mutter's cursor modes: 0 hidden, 1 embedded
        embedded = 1 if self.cursor_mode == 2 else 0
        stream_path = self.mutter_session.RecordMonitor(
            "", dbus.Dictionary({"cursor-mode": dbus.UInt32(embedded)}, signature="sv"),
            dbus_interface=MUTTER + ".Session")
        stream = self.mutter_bus.get_object(MUTTER, stream_path)

        def added(node):
            props = stream.Get(MUTTER + ".Stream", "Parameters",
                               dbus_interface=dbus.PROPERTIES_IFACE)
            width, height = props.get("size", (1920, 1080))
            answer(int(node), int(width), int(height))

        stream.connect_to_signal("PipeWireStreamAdded", added, dbus_interface=MUTTER + ".Stream")
        self.mutter_session.Start(dbus_interface=MUTTER + ".Session",
                                  reply_handler=lambda: None,
                                  error_handler=lambda e: error(e))

    @dbus.service.method("org.freedesktop.impl.portal.Access", in_signature="osssssa{sv}",
                         out_signature="ua{sv}")
    def AccessDialog(self, handle, app_id, parent_window, title, subtitle, body, options):
        return dbus.UInt32(0), dbus.Dictionary({}, signature="sv")

    @dbus.service.method("org.freedesktop.impl.portal.Screenshot", in_signature="ossa{sv}",
                         out_signature="ua{sv}", async_callbacks=("reply", "error"))
    def Screenshot(self, handle, app_id, parent_window, options, reply, error):
        token = "tovrintest%d" % id(handle)
        sender = self.mutter_bus.get_unique_name()[1:].replace(".", "_")
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
        match = []

        def answered(code, results):
            match[0].remove()
            reply(dbus.UInt32(code), dbus.Dictionary(
                {"uri": results["uri"]} if "uri" in results else {}, signature="sv"))

        match.append(self.mutter_bus.add_signal_receiver(
            answered, "Response", "org.freedesktop.portal.Request", None, path))
        portal = self.mutter_bus.get_object("org.freedesktop.portal.Desktop",
                                            "/org/freedesktop/portal/desktop")
        portal.Screenshot("", dbus.Dictionary({"handle_token": token,
                                               "interactive": False}, signature="sv"),
                          dbus_interface="org.freedesktop.portal.Screenshot",
                          reply_handler=lambda _request: None, error_handler=error)

    @dbus.service.method("org.tovrin.Test", in_signature="", out_signature="")
    def Close(self):
        # The stream ends when the frontend closes our session in turn, as on a desktop.
        if self.session is not None:
            self.session.Closed()

    @dbus.service.method("org.tovrin.Test", in_signature="", out_signature="")
    def Kill(self):
        self.stop_producer()
        if self.mutter_session is not None:
            self.stop_mutter()

    @dbus.service.method("org.tovrin.Test", in_signature="b", out_signature="")
    def Refuse(self, refuse):
        self.refuse = bool(refuse)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"version": dbus.UInt32(4), "AvailableSourceTypes": dbus.UInt32(1),
                "AvailableCursorModes": dbus.UInt32(3)}


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Backend(bus, sys.argv[1], sys.argv[2:]))
