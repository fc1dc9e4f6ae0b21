#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), the tray as a tray host drives it: a fake
# StatusNotifierWatcher on the session's bus takes the program's item. Its menu has the fifteen
# items, with shortcuts only where the desktop bound them (KDE does; sway and GNOME 43 keep
# none for a program). "clicked" events, with copy and save on: the full display, pixel-exact against the
# desktop's own picture, and a region dragged in the overlay, exactly that crop, each to
# another client through the clipboard and to a file; the window pick (sway: a German message;
# GNOME: the desktop's dialog, cancelled with Escape); the settings window opens; quit ends the
# program with status 0.
#   tray_roads.sh <program> <virtual_pointer or kwin_fake_input>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
wl_capture_run "$2"

# 1. The menu, once the desktop answered the shortcuts' binding.
wl_watch_shots
e2e_tray_start "$program"
if [ "$TOVRIN_TEST_DESKTOP" = kde ]; then keys=keys; else keys=no-keys; fi
e2e_tray_wait_menu "$(e2e_tray_default_menu $keys)" 30
echo "menu ($keys): ok"

# 2. The full display.
e2e_tray_click "Vollbild aufnehmen"
wl_wait_own_shot 1
wl_saved 1
wl_reference "$E2E_HOME/reference.png" || e2e_fail "no reference picture of the screen"
wl_delivered 1 "$E2E_HOME/reference.png"
echo "full display to clipboard and file: ok"

# 3. A region: the overlay over the frozen screen, a drag, its 400 x 300 crop.
e2e_tray_click "Bereich aufnehmen"
wl_wait_own_shot 2
wl_expect_shade 300 200
wl_drag 300 200 700 500
convert "$E2E_HOME/screen.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
wl_delivered 2 "$E2E_HOME/want.png"
wl_expect_picture 300 200
echo "region to clipboard and file: ok"

# 4. The window pick.
pick() { e2e_tray_click "Fenster wählen …"; }
fullscreen() { e2e_tray_click "Vollbild aufnehmen"; }
wl_check_window_pick pick fullscreen

# 5. The settings, then quit. A tray shows only while no window fills the display: on sway a
# window that opens then stays behind the full-screen one.
[ "$TOVRIN_TEST_DESKTOP" = sway ] && swaymsg -q '[app_id="wayland_picture.py"] fullscreen disable'
e2e_tray_click "Einstellungen …"
wl_expect_own_window Einstellungen
echo "settings: ok"
e2e_tray_quit
echo "wayland tray_roads ($TOVRIN_TEST_DESKTOP): ok"
