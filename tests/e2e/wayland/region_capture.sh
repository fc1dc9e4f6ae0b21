#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), the program started by `--action capture-area`
# over another program's window: its overlay covers the display with the frozen screen under the
# shade, the loupe's label follows the pointer and the size badge shows while dragging; a drag
# delivers exactly that crop of the screen as the desktop's own tools see it, to another client
# through the clipboard and to a file. A later `--action capture-area` is handed over; Escape
# cancels it, with no click before, and leaves clipboard and folder as they were. A window pick
# says in German that this desktop keeps its windows to itself on sway; on GNOME it goes through
# the desktop's own dialog, where Escape ends it quietly.
#   region_capture.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
wl_capture_run "$2"

# 1. The overlay's look: the shaded frozen screen, the loupe's label under the pointer (pills
# are #08090a inside their border), and the size badge while a button is held.
wl_watch_shots
e2e_start "$program" --action capture-area
wl_wait_own_shot 1
for spot in "300 200" "1500 900"; do wl_expect_shade $spot; done
onyx="8 9 10"
label_at() { echo "$(($1 + 24 + 62)) $(($2 + 24 + 124 + 6 + 2))"; }  # <pointer x> <y>
for x in $(seq 500 20 600); do wl_pointer "$x" 300; done
wl_shows $(label_at 600 300) "$onyx" || e2e_fail "no loupe label at $(label_at 600 300): $WL_SEEN"
cp "$E2E_HOME/shown.png" "$E2E_HOME/overlay-look.png"
echo "overlay look: ok"

# 2. A drag: its 400 x 300 crop, to another client and to a file.
wl_pointer 300 200
wl_press
wl_pointer 500 350
wl_shows $((300 + 10)) $((200 - 26 + 2)) "$onyx" || e2e_fail "no size badge over the shade: $WL_SEEN"
wl_pointer 700 500
wl_release
convert "$E2E_HOME/screen.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
wl_delivered 1 "$E2E_HOME/want.png"
[ "$(find "$shots" -mindepth 1 | wc -l)" -eq 1 ] || e2e_fail "expected one file in the save folder"
wl_expect_picture 300 200
echo "drag to clipboard and file: ok"

# 3. Handed over to the running program; Escape cancels: the overlay has the keyboard from the
# moment it shows.
wl_later "$program" capture-area
wl_wait_own_shot 2
wl_expect_shade 300 200
echo "handed over: ok"
wl_key Escape
wl_expect_picture 300 200
wl_expect_picture 1500 900
wl_paste_png "$E2E_HOME/after.png"
cmp -s "$E2E_HOME/after.png" "$E2E_HOME/clip.png" || e2e_fail "Escape changed the clipboard"
[ "$(find "$shots" -mindepth 1 | wc -l)" -eq 1 ] || e2e_fail "Escape saved a file"
echo "Escape: ok"

# 4. A window pick, through the desktop where it offers one.
pick() { wl_later "$program" capture-any-window; }
fullscreen() { wl_later "$program" capture-fullscreen; }
wl_check_window_pick pick fullscreen

e2e_stop
echo "wayland region_capture ($TOVRIN_TEST_DESKTOP): ok"
