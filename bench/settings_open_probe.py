#!/usr/bin/python3
"""Times the tray's "Einstellungen …" until the settings window's active tab is drawn on the
screen: sends the dbusmenu click itself, then reads one root-window pixel with XGetImage until
it shows the tab colour. Prints the milliseconds.
Usage: settings_open_probe.py BUS_NAME MENU_PATH ITEM_ID X Y RRGGBB"""
import ctypes
import sys
import time

import dbus

name, path, item, x, y, colour = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), \
    int(sys.argv[5]), int(sys.argv[6], 16)
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage = None  # a macro; the few images leak until the probe ends
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

menu = dbus.Interface(dbus.SessionBus().get_object(name, path), "com.canonical.dbusmenu")
start = time.monotonic()
menu.Event(item, "clicked", dbus.Int32(0), dbus.UInt32(0))
while time.monotonic() - start < 10:
    image = x11.XGetImage(display, root, x, y, 1, 1, ALL_PLANES, Z_PIXMAP)
    if image and x11.XGetPixel(image, 0, 0) & 0xFFFFFF == colour:
        print(f"{(time.monotonic() - start) * 1000:.1f}")
        sys.exit(0)
    time.sleep(0.002)
sys.exit("the tab was not drawn within 10 s")
