"""What the fake D-Bus services share: each owns one well-known name on the session bus with
one object that appends what it is told to a record file as lines. The record file is created
once the name is owned, so its existence means "ready"."""
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class RecordingObject(dbus.service.Object):
    """An object at PATH whose record(line) appends the line to RECORD_FILE."""

    def __init__(self, bus, path, record_file):
        super().__init__(bus, path)
        self.record_file = record_file

    def record(self, line):
        with open(self.record_file, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def serve(name, record_file, make_object):
    """Owns NAME, serves make_object(bus), creates RECORD_FILE and runs until it is killed."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    owned = dbus.service.BusName(name, bus, do_not_queue=True)
    served = make_object(bus)
    open(record_file, "a", encoding="utf-8").close()
    GLib.MainLoop().run()
    del owned, served
