#!/usr/bin/env bash
# A region recording dragged past its display's edge, on two monitors (3840x1080 split into two
# 1920x1080): the drag starts on the right monitor and ends beyond its left edge; the video holds
# exactly the part on the right monitor, at its place, and none of the frame's ring.
#   recording_edges.sh <program>
program=$1
source "$(dirname "$0")/region_lib.sh"
region_session 3840x1080 "$0" "$@"
source "$(dirname "$0")/lib.sh"
e2e_saving_home videos '"hotkeys": {"record": "CmdOrCtrl+Shift+4"}'
region_two_monitors
region_root 3840x1080
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_start "$program"
import -window root "$E2E_HOME/root.png"

bar() { e2e_visible_window '^Bildschirmaufnahme$'; }
frame() { e2e_visible_window '^Aufnahmebereich$'; }
videos() { find "$E2E_SAVE_FOLDER" -name 'Tovrin *.mp4' | wc -l; }

xdotool mousemove 2300 300
open_selection ctrl+shift+4
# From (2300, 300) on the right monitor to (1700, 520) on the left one: the right monitor's
# part is 380 x 220 from its left edge.
drag 2300 300 1700 520
for _ in $(seq 100); do [ -n "$(bar)" ] && [ -n "$(frame)" ] && break; sleep 0.1; done
[ -n "$(bar)" ] && [ -n "$(frame)" ] || { cat "$E2E_LOG"; e2e_fail "the drag prepared no recording"; }
xdotool mousemove 3000 900  # the pointer out of the recorded region
xdotool key ctrl+shift+4
for _ in $(seq 200); do [ "$(videos)" -ge 1 ] && break; sleep 0.05; done
[ "$(videos)" -eq 1 ] || { cat "$E2E_LOG"; e2e_fail "the start wrote no file"; }
sleep 1.5
xdotool key ctrl+shift+4
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 35 ||
  { cat "$E2E_LOG" "$notes"; e2e_fail "no notification after the stop"; }

video=$(find "$E2E_SAVE_FOLDER" -name 'Tovrin *.mp4')
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$video")
[ "$size" = "380,220" ] || e2e_fail "the video is $size, not the 380 x 220 on the display"
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
convert "$E2E_HOME/root.png" -crop 380x220+1920+300 +repage "$E2E_HOME/want.png"
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 || true; }
close() { awk -v p="${1%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }'; }
whole=$(psnr "$E2E_HOME/want.png" "$E2E_HOME/first.png")
close "$whole" || e2e_fail "first frame against the screen's part: PSNR $whole dB"
# The edges next to the frame's ring (right and bottom; the left and top sides of the ring
# lie outside), each 4 pixels deep, are the screen's own.
for edge in 4x220+376+0 380x4+0+216; do
  convert "$E2E_HOME/first.png" -crop "$edge" +repage "$E2E_HOME/got-edge.png"
  convert "$E2E_HOME/want.png" -crop "$edge" +repage "$E2E_HOME/want-edge.png"
  strip=$(psnr "$E2E_HOME/want-edge.png" "$E2E_HOME/got-edge.png")
  close "$strip" || e2e_fail "the edge $edge shows the frame: PSNR $strip dB"
done
e2e_stop
echo "recording_edges: ok"
