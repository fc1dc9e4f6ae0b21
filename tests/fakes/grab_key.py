#!/usr/bin/python3
"""Another X client holding a key combination: grabs KEY with MASK on the root window (only
that exact modifier state, as a foreign program would), then writes READY_FILE and keeps the
grab until it is killed.
Usage: grab_key.py KEYSYM MASK READY_FILE      e.g. grab_key.py 2 0x5 /tmp/ready"""
import ctypes
import signal
import sys

KEYSYM, MASK, READY = sys.argv[1], int(sys.argv[2], 0), sys.argv[3]
GRAB_MODE_ASYNC = 1

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                         ctypes.c_int, ctypes.c_int, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(KEYSYM.encode()))
x11.XGrabKey(display, keycode, MASK, x11.XDefaultRootWindow(display), 0, GRAB_MODE_ASYNC,
             GRAB_MODE_ASYNC)
x11.XSync(display, 0)
open(READY, "w").close()
signal.pause()
