#!/usr/bin/env bash
# Runs a test program on a Wayland desktop where a new window gets the keyboard focus: the seat
# has a keyboard (GNOME's headless shell has none of its own) and GNOME's overview, which gives
# no window the focus, is left. Returns the program's status.
#   with_keyboard.sh <program> args...
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
e2e_private_home
wl_input_start ""
wl_leave_overview
"$@"
