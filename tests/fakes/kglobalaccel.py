#!/usr/bin/python3
"""KDE's shortcut server (org.kde.kglobalaccel) as far as the program uses it: unRegister(actionId)
appends {"call": "unRegister", "action": [component, action, ...]} as one JSON line to
RECORD_FILE and answers nothing, as KDE's does.
Usage: kglobalaccel.py RECORD_FILE"""
import json
import sys

import dbus
import dbus.service

from session_bus import RecordingObject, serve

NAME = "org.kde.kglobalaccel"
PATH = "/kglobalaccel"
IFACE = "org.kde.KGlobalAccel"


class Server(RecordingObject):
    @dbus.service.method(IFACE, in_signature="as", out_signature="")
    def unRegister(self, action):
        self.record(json.dumps({"call": "unRegister", "action": [str(a) for a in action]}))


if __name__ == "__main__":
    serve(NAME, sys.argv[1], lambda bus: Server(bus, PATH, sys.argv[1]))
