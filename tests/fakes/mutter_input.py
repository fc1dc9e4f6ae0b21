#!/usr/bin/env python3
"""Pointer and keys for a headless GNOME Shell, which has no input device of its own, through
mutter's remote desktop interface: a remote desktop session with a screen cast of the primary
display beside it (absolute pointer positions are given on a stream). Mutter adds the session's
keyboard to the seat only on its first key, and while the seat has no keyboard no window has the
keyboard focus: a Shift is typed first, as on a desk with a keyboard plugged in. Writes the ready
file once the session runs and a client sees the keyboard on its seat, then reads commands from
stdin, one a line, each handled by mutter before the next is read:
  move <x> <y> [<layout width> <layout height>]   the pointer to x, y of the display
  press | release                                  the left button
  key <keysym name>                                a key pressed and released
  chord <modifier>... <keysym name>                the key typed while the modifiers (ctrl,
                                                   shift, alt) are held
Usage: mutter_input.py <ready file>"""
import os
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib  # noqa: E402

SEAT_WAIT_S = 10  # a limit on a failure, not a wait

REMOTE = "org.gnome.Mutter.RemoteDesktop"
CAST = "org.gnome.Mutter.ScreenCast"
BUTTON_LEFT = 0x110  # BTN_LEFT of linux/input-event-codes.h

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(name, path, interface, method, args=None, reply=None):
    answer = bus.call_sync(name, path, interface, method, args,
                           GLib.VariantType(reply) if reply else None,
                           Gio.DBusCallFlags.NONE, 10000, None)
    return answer.unpack() if reply else None


session = call(REMOTE, "/org/gnome/Mutter/RemoteDesktop", REMOTE, "CreateSession",
               reply="(o)")[0]
session_id = call(REMOTE, session, "org.freedesktop.DBus.Properties", "Get",
                  GLib.Variant("(ss)", (REMOTE + ".Session", "SessionId")), "(v)")[0]
cast = call(CAST, "/org/gnome/Mutter/ScreenCast", CAST, "CreateSession",
            GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                      GLib.Variant("s", session_id)},)), "(o)")[0]
# "": the primary display.
stream = call(CAST, cast, CAST + ".Session", "RecordMonitor",
              GLib.Variant("(sa{sv})", ("", {})), "(o)")[0]
call(REMOTE, session, REMOTE + ".Session", "Start")


def notify(method, signature, *args):
    call(REMOTE, session, REMOTE + ".Session", method, GLib.Variant(signature, args))


def wait_for_keyboard():
    """Until a Wayland client of the desktop sees a keyboard on its seat."""
    Gdk.set_allowed_backends("wayland")
    display = Gdk.Display.open(os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
    if display is None:
        sys.exit("no Wayland display to watch the seat on")
    seat = display.get_default_seat()
    timed_out = []
    GLib.timeout_add_seconds(SEAT_WAIT_S, lambda: timed_out.append(True))
    context = GLib.MainContext.default()
    while not seat.get_capabilities() & Gdk.SeatCapabilities.KEYBOARD:
        if timed_out:
            sys.exit(f"the seat offers no keyboard {SEAT_WAIT_S} s after the first key")
        context.iteration(True)
    display.close()


MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}


def keysym_of(name):
    keysym = Gdk.keyval_from_name(MODIFIERS.get(name, name))
    if keysym == 0:
        sys.exit(f"unknown key {name}")
    return keysym


def type_key(name):
    keysym = keysym_of(name)
    notify("NotifyKeyboardKeysym", "(ub)", keysym, True)
    notify("NotifyKeyboardKeysym", "(ub)", keysym, False)


def type_chord(names):
    held = [keysym_of(name) for name in names[:-1]]
    for keysym in held:
        notify("NotifyKeyboardKeysym", "(ub)", keysym, True)
    type_key(names[-1])
    for keysym in reversed(held):
        notify("NotifyKeyboardKeysym", "(ub)", keysym, False)


type_key("Shift_L")
wait_for_keyboard()
open(sys.argv[1], "w").close()
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "move":
        notify("NotifyPointerMotionAbsolute", "(sdd)", stream, float(words[1]), float(words[2]))
    elif words[0] in ("press", "release"):
        notify("NotifyPointerButton", "(ib)", BUTTON_LEFT, words[0] == "press")
    elif words[0] == "key":
        type_key(words[1])
    elif words[0] == "chord" and len(words) > 2:
        type_chord(words[1:])
    else:
        sys.exit(f"unknown command: {line.strip()}")
