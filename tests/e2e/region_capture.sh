#!/usr/bin/env bash
# Region capture through the overlays on two monitors (3840x1080 split into two 1920x1080):
# the hotkey opens one overlay per monitor, exactly on it; a drag copies that crop of the
# screen; drags across a monitor's edge keep only what lies on the dragging overlay's monitor;
# Escape and a right press cancel; a second press during a selection is ignored and shown
# overlays outlast the selection's watchdog; the repeat hotkey takes the same region again
# without an overlay; a window picked right after its overlay is gone is read in its own
# pixels, even when it repaints late.
#   region_capture.sh <program> <slow_window>
program=$1
slow_window=$2
source "$(dirname "$0")/region_lib.sh"
region_session 3840x1080 "$0" "$@"
source "$(dirname "$0")/lib.sh"
e2e_private_home
region_two_monitors
region_root 3840x1080

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_settings "$(e2e_after_capture false true false)" \
  '"hotkeys": {"area": "CmdOrCtrl+Shift+2", "repeatArea": "CmdOrCtrl+Shift+3",
               "anyWindow": "CmdOrCtrl+Shift+4"}'
e2e_start "$program"

import -window root "$E2E_HOME/root.png"

# 1. The hotkey: two overlays, each exactly on its monitor.
xdotool mousemove 2200 500
open_selection
got=$(for id in $(overlays); do geometry "$id"; done | sort | tr '\n' ' ')
[ "$got" = "0,0,1920x1080 1920,0,1920x1080 " ] || e2e_fail "overlays at $got"
echo "overlays: $got"
# Both show the frozen screen under the shade (#030404 at 0x85), away from the pointer.
rgb() {  # <image> <x> <y>
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1
}
shaded() {  # <#rrggbb>: the overlay's shade over it, as "r g b"
  local c=${1#\#} out=() shade=(3 4 4) i
  for i in 0 1 2; do
    out+=($(((16#${c:$((i * 2)):2} * 122 + shade[i] * 133 + 127) / 255)))
  done
  echo "${out[*]}"
}
close_to() {  # <#rrggbb> <r g b>: each channel within 3
  local c=${1#\#} i want
  read -r -a want <<<"$2"
  for i in 0 1 2; do
    local d=$((16#${c:$((i * 2)):2} - want[i]))
    [ "${d#-}" -le 3 ] || return 1
  done
}
shows() {  # <x> <y> <r g b>: waits until the screen shows about that colour there
  for _ in $(seq 40); do
    import -window root "$E2E_HOME/shown.png"
    seen=$(rgb "$E2E_HOME/shown.png" "$1" "$2")
    close_to "$seen" "$3" && return 0
    sleep 0.1
  done
  return 1
}
shows_shade() {  # <x> <y>
  local want
  want=$(shaded "$(rgb "$E2E_HOME/root.png" "$1" "$2")")
  shows "$1" "$2" "$want" || e2e_fail "the overlay shows $seen at $1,$2, not the shade ($want)"
}
for spot in "300 200" "3000 800"; do shows_shade $spot; done
echo "overlays show the shaded screen: ok"

# The loupe's coordinate label follows the pointer and leaves no copy behind; the size badge
# shows over the shade while dragging. Pills are #08090a inside their border: the label's top
# padding at its centre, the badge's left end.
onyx="8 9 10"
for x in $(seq 2300 20 2400); do xdotool mousemove "$x" 300; done
label_at() { echo "$(($1 + 24 + 62)) $(($2 + 24 + 124 + 6 + 2))"; }  # <pointer x> <y>
shows $(label_at 2400 300) "$onyx" || e2e_fail "no loupe label at $(label_at 2400 300): $seen"
for y in $(seq 320 40 700); do xdotool mousemove $((2400 + y - 300)) "$y"; done
xdotool mousemove 2800 700
shows $(label_at 2800 700) "$onyx" || e2e_fail "no loupe label at $(label_at 2800 700): $seen"
shows_shade $(label_at 2400 300)
shows_shade $(label_at 2600 500)
xdotool mousemove 2500 300 mousedown 1 mousemove 2600 350 mousemove 2700 400
shows $((2500 + 10)) $((300 - 26 + 2)) "$onyx" || e2e_fail "no size badge over the shade: $seen"
xdotool key Escape mouseup 1
wait_overlays 0 || e2e_fail "Escape left the overlays open"
echo "loupe label and size badge: ok"

# 2. A drag on the right monitor: its 400 x 300 crop.
open_selection
before=$(clipboard_marker)
drag 2100 150 2500 450
wait_clip_change "$before" || { cat "$E2E_HOME/out.txt"; e2e_fail "drag copied nothing"; }
wait_overlays 0 || e2e_fail "overlays stayed after the drag"
expect_crop right 400x300+2100+150
echo "drag on the right monitor: ok"

# 3. Drags across the monitors' edge keep the dragging overlay's part.
xdotool mousemove 1800 100
open_selection
before=$(clipboard_marker)
drag 1800 100 2100 300
wait_clip_change "$before" || e2e_fail "edge drag from the left copied nothing"
expect_crop left-edge 120x200+1800+100
xdotool mousemove 2000 100
open_selection
before=$(clipboard_marker)
drag 2000 100 1700 300
wait_clip_change "$before" || e2e_fail "edge drag from the right copied nothing"
expect_crop right-edge 80x200+1920+100
wait_overlays 0 || e2e_fail "overlays stayed"
echo "edge drags: ok"

# 4. Hotkey held 0.5 s, then Escape; then a right press: gone, clipboard unchanged.
before=$(clipboard_marker)
xdotool mousemove 600 600 keydown ctrl+shift+2
sleep 0.5
xdotool keyup ctrl+shift+2
wait_overlays 2 || e2e_fail "a held hotkey opened no overlays"
sleep 0.3
xdotool key Escape
wait_overlays 0 || e2e_fail "Escape left the overlays open"
open_selection
xdotool mousemove 700 700 click 3
wait_overlays 0 || e2e_fail "a right press left the overlays open"
[ "$(clipboard_marker)" = "$before" ] || e2e_fail "a cancel changed the clipboard"
echo "cancel: ok"

# 5. A second press during a selection: still two overlays, one delivery. Shown overlays
# outlast the selection's watchdog (5.5 s): they count as shown once they are on the screen.
open_selection
xdotool key ctrl+shift+2
sleep 0.3
[ "$(overlays | wc -l)" -eq 2 ] || e2e_fail "a second press changed the overlays"
sleep 6
[ "$(overlays | wc -l)" -eq 2 ] || e2e_fail "the watchdog closed shown overlays"
before=$(clipboard_marker)
drag 300 300 500 400
wait_clip_change "$before" || e2e_fail "a drag after a second press copied nothing"
expect_crop second-press 200x100+300+300
echo "second press: ok"

# 6. Window mode, no compositor: a window that repaints 100 ms after each Expose. Where the
# overlay was, the screen shows the overlay's highlighted look of it until then; the capture
# is its frame's size and its own colour throughout.
"$slow_window" 2400 500 500 300 3080c0 "Langsam" 100 "$E2E_HOME/slow.ready" &
slow_pid=$!
E2E_FAKES+=($slow_pid)
for _ in $(seq 100); do [ -s "$E2E_HOME/slow.ready" ] && break; sleep 0.05; done
[ -s "$E2E_HOME/slow.ready" ] || e2e_fail "the slow window did not start"
slow=$(cat "$E2E_HOME/slow.ready")
read -r left right top bottom < <(xprop -id "$slow" _NET_FRAME_EXTENTS | tr -d ',' |
  awk '{print $3, $4, $5, $6}')
xdotool mousemove 2650 650
open_selection ctrl+shift+4
before=$(clipboard_marker)
# Hovering picks the window; the click takes it.
xdotool mousemove 2660 660 sleep 0.2 mousemove 2650 650 sleep 0.2 click 1
wait_clip_change "$before" || { cat "$E2E_HOME/out.txt"; e2e_fail "the window pick copied nothing"; }
wait_overlays 0 || e2e_fail "overlays stayed after the pick"
xclip -selection clipboard -t image/png -o >"$E2E_HOME/window.png"
size=$(identify -format '%wx%h' "$E2E_HOME/window.png")
[ "$size" = "$((500 + left + right))x$((300 + top + bottom))" ] ||
  e2e_fail "window pick: $size, frame extents $left $right $top $bottom"
colours=$(convert "$E2E_HOME/window.png" -crop "500x300+$left+$top" +repage -alpha off \
  -unique-colors -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort -u | tr '\n' ' ')
[ "$colours" = "#3080C0 " ] || e2e_fail "window pick: its content shows $colours"
kill "$slow_pid"
echo "window pick: ok"

# 7. Repeat after an area, root changed: same region, new pixels, no overlay.
convert "$E2E_HOME/screen.png" -negate "$E2E_HOME/screen2.png"
display -window root "$E2E_HOME/screen2.png"
import -window root "$E2E_HOME/root.png"
before=$(clipboard_marker)
xdotool key ctrl+shift+3
wait_clip_change "$before" || e2e_fail "repeat copied nothing"
[ "$(overlays | wc -l)" -eq 0 ] || e2e_fail "repeat opened overlays"
expect_crop repeat 200x100+300+300
echo "repeat: ok"

e2e_stop
