#!/usr/bin/python3
"""A fake org.freedesktop.Notifications server on the session bus for tests.

Every Notify call is appended to RECORD_FILE as one JSON line
{"app": ..., "summary": ..., "body": ...}. RECORD_FILE is created once the bus name is owned,
so its existence means "ready". With --hang, Notify calls are recorded but never answered
(a server that got stuck).
Usage: notification_daemon.py RECORD_FILE [--hang]
"""
import json
import sys

import dbus
import dbus.service

from session_bus import RecordingObject, serve

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Daemon(RecordingObject):
    def __init__(self, bus, record_file, hang):
        super().__init__(bus, PATH, record_file)
        self.hang = hang
        self.next_id = 1
        self.unanswered = []

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout,
               reply, error):
        self.record(json.dumps({"app": str(app_name), "summary": str(summary),
                                "body": str(body)}))
        if self.hang:
            self.unanswered.append(reply)
            return
        reply(dbus.UInt32(self.next_id))
        self.next_id += 1

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "tovrin-tests", "1.0", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


if __name__ == "__main__":
    hang = "--hang" in sys.argv[2:]
    serve(NAME, sys.argv[1], lambda bus: Daemon(bus, sys.argv[1], hang))
