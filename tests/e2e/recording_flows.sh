#!/usr/bin/env bash
# Region recordings through the overlay, the bar and the tray, with a fake watcher, notification
# daemon and file manager:
#   1. record-area and a drag prepare frame and bar; the frame is shaped to its ring and leaves
#      every recorded pixel as it was;
#   2. a save folder below a regular file fails the start with the system's text and leaves the
#      recording prepared; an encoder that does not start leaves no file, idle, windows closed;
#   3. Escape on the bar cancels a prepared recording; two start presses a few ms apart start
#      one recording; Escape while it runs changes nothing; the tray label counts "● 0:0n";
#      Stopp on the bar saves the file (the region's even size), names only the file, shows it
#      in the file manager, closes both windows and clears the label;
#   4. a recording ended by SIGKILL still decodes up to its last fragment.
# Runs the probe program: its first recording's encoder refuses to start.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
export TOVRIN_TEST_RECORDING_SINK=fail-first
blocked=$E2E_HOME/blocked  # a regular file where the save folder's parent should be
videos=$blocked/videos
echo "not a folder" >"$blocked"
e2e_settings "\"saveFolder\": \"$videos\"" \
  '"hotkeys": {"record": "CmdOrCtrl+Shift+4", "recordFullscreen": "CmdOrCtrl+Shift+5"}'
notes=$E2E_HOME/notifications.txt
shown=$E2E_HOME/file_manager.txt
registered=$E2E_HOME/watcher.txt
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_fake "$shown" file_manager1.py "$shown"
e2e_fake "$registered" status_notifier_watcher.py "$registered"

# A patterned root, so that every crop shows its own pixels.
convert -size 1920x1080 gradient:'#204080-#e0c040' -fill white -draw 'rectangle 350,250 600,400' \
  -fill '#c02020' -draw 'circle 500,300 560,380' -depth 8 "$E2E_HOME/screen.png" ||
  e2e_fail "could not make the screen image"
display -window root "$E2E_HOME/screen.png"

window() { e2e_visible_window "^$1\$"; }
bar() { window Bildschirmaufnahme; }
frame() { window Aufnahmebereich; }
overlay_open() { [ -n "$(xdotool search --onlyvisible --name '^Auswahl$' 2>/dev/null)" ]; }
until_true() {  # <tries of 50 ms> <command...>
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
  return 1
}
windows_open() { [ -n "$(bar)" ] && [ -n "$(frame)" ]; }
windows_closed() { [ -z "$(bar)" ] && [ -z "$(frame)" ]; }
# The bar's page has drawn its controls (its key handler is there).
bar_drawn() {
  local id
  id=$(bar)
  [ -n "$id" ] && [ "$(import -window "$id" png:- 2>/dev/null | identify -format %k -)" -gt 20 ]
}
mp4s() { find "$E2E_HOME" -name '*.mp4' | wc -l; }
recording_written() { [ "$(mp4s)" -ge 1 ]; }
count() { grep -cF -- "$1" "$notes" || true; }
failed_twice() { [ "$(count "Aufnahme fehlgeschlagen")" -ge 2 ]; }
label() { e2e_tray_property XAyatanaLabel | sed -E "s/^\(<'(.*)'>,\)$/\1/"; }
label_reads() { label | grep -qE "$1"; }
tray_item() { e2e_tray_layout | awk -F'\t' 'NR == 1 { print $2 }'; }
tray_item_is() { [ "$(tray_item)" = "$1" ]; }
corner() {  # <window id>: x y of its top-left corner
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    END {print x, y}'
}
click_bar() {  # <x offset> <y offset>
  local x y
  read -r x y <<<"$(corner "$(bar)")"
  xdotool mousemove $((x + $1)) $((y + $2)) click 1
}
# The region 301,201 401x251: its pixel rectangle is 400x250 (even sizes).
drag_region() {
  xdotool mousemove 301 201 sleep 0.1 mousedown 1 mousemove 500 330 sleep 0.05 \
    mousemove 702 452 sleep 0.1 mouseup 1
}
prepare_region() {  # <how: hotkey or tray>
  if [ "$1" = tray ]; then
    # A click while the selection opens is ignored; one before the menu works is lost.
    for _ in $(seq 40); do
      e2e_tray_click "Bildschirmaufnahme (Bereich) …"
      until_true 200 overlay_open && break
    done
  else
    e2e_press_hotkey ctrl+shift+4
    until_true 600 overlay_open
  fi
  overlay_open || { cat "$E2E_HOME/out.txt"; e2e_fail "record-area ($1) opened no overlay"; }
  drag_region
  until_true 200 windows_open || { cat "$E2E_LOG"; e2e_fail "the drag prepared no recording"; }
  until_true 100 bar_drawn || e2e_fail "the bar's page did not draw"
}

e2e_start "$program"
e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item registered"; }
import -window root "$E2E_HOME/before.png"

# 1. Prepared: frame and bar open, the frame only a ring around the region.
prepare_region hotkey
until_true 40 tray_item_is "Bildschirmaufnahme starten" || e2e_fail "tray item while prepared: $(tray_item)"
xdotool mousemove 1000 900  # the pointer out of the screenshot's way
import -window root "$E2E_HOME/prepared.png"
for shot in before prepared; do
  convert "$E2E_HOME/$shot.png" -crop 401x251+301+201 +repage "$E2E_HOME/$shot-region.png"
done
ae=$(compare -metric AE "$E2E_HOME/before-region.png" "$E2E_HOME/prepared-region.png" null: 2>&1)
[ "$ae" = 0 ] || e2e_fail "frame or bar cover the recorded region: $ae pixels differ"
# The frame is the region grown by 4 px and bounding-shaped (xwininfo names a bounding shape
# by its extents only).
xwininfo -shape -id "$(frame)" >"$E2E_HOME/shape.txt"
grep -qF "Window shape extents:  409x259+0+0" "$E2E_HOME/shape.txt" ||
  e2e_fail "the frame has no bounding shape: $(cat "$E2E_HOME/shape.txt")"
# On screen the frame shows in its ring only: inside it every pixel is the screen's.
for shot in before prepared; do
  convert "$E2E_HOME/$shot.png" -crop 409x259+297+197 +repage "$E2E_HOME/$shot-frame.png"
  convert "$E2E_HOME/$shot.png" -crop 405x255+299+199 +repage "$E2E_HOME/$shot-inner.png"
done
ring=$(compare -metric AE "$E2E_HOME/before-frame.png" "$E2E_HOME/prepared-frame.png" null: 2>&1 || true)
inner=$(compare -metric AE "$E2E_HOME/before-inner.png" "$E2E_HOME/prepared-inner.png" null: 2>&1 || true)
[ "$inner" = 0 ] && [ "${ring%% *}" -gt 500 ] 2>/dev/null ||
  e2e_fail "the frame shows beyond its ring or not at all: $ring pixels in the frame, $inner inside"
echo "prepared: the frame is a ring, the region untouched"

# 2a. The save folder cannot be made: the system's text, still prepared, no file.
xdotool key ctrl+shift+4
e2e_wait_for_text "$notes" "Aufnahme fehlgeschlagen" 20 || e2e_fail "no failure after the blocked start"
grep -F "Aufnahme fehlgeschlagen" "$notes" | grep -qF "Not a directory" ||
  e2e_fail "the failure does not carry the system's text: $(cat "$notes")"
sleep 0.3  # time in which a wrong close would happen
windows_open || e2e_fail "the blocked start closed the windows"
until_true 40 tray_item_is "Bildschirmaufnahme starten" || e2e_fail "not prepared after the blocked start"
[ "$(mp4s)" -eq 0 ] || e2e_fail "the blocked start left a file"

# 2b. The folder can be made now, but the encoder refuses to start: no file, idle, closed.
rm "$blocked"
xdotool key ctrl+shift+4
until_true 400 failed_twice ||
  e2e_fail "no failure after the encoder's refusal"
tail -n1 "$notes" | grep -qF "the test encoder refuses to start" ||
  e2e_fail "the encoder's text is not reported: $(tail -n1 "$notes")"
until_true 100 windows_closed || e2e_fail "the windows stayed after the failed start"
until_true 40 tray_item_is "Bildschirmaufnahme (Bereich) …" || e2e_fail "not idle after the failed start"
[ -d "$videos" ] || e2e_fail "the save folder was not made"
[ "$(mp4s)" -eq 0 ] || e2e_fail "the failed start left a file: $(find "$E2E_HOME" -name '*.mp4')"
echo "failed starts: ok"

# 3. From the tray, then Escape while prepared, without a click on the bar first (it takes the
# keyboard focus when it opens): cancelled.
prepare_region tray
xdotool key Escape
until_true 100 windows_closed || e2e_fail "Escape did not cancel the prepared recording"
until_true 40 tray_item_is "Bildschirmaufnahme (Bereich) …" || e2e_fail "not idle after Escape"

# Two start presses a few ms apart: one recording.
prepare_region hotkey
# No delay between them: the start takes longer than that, so the second press meets it
# starting (xdotool's default 12 ms can already find it running, and stop it).
xdotool key --delay 0 ctrl+shift+4 ctrl+shift+4
until_true 200 recording_written || { cat "$E2E_LOG"; e2e_fail "the start wrote no file"; }
started=$(date +%s.%N)
until_true 40 label_reads '^● 0:0[0-9]$' ||
  e2e_fail "tray label while running: '$(label)'"
until_true 40 tray_item_is "Bildschirmaufnahme beenden" || e2e_fail "tray item while running: $(tray_item)"
# Escape while running does nothing.
click_bar 60 24  # the running time
xdotool key Escape
sleep 0.5  # time in which a wrong cancel would close the windows
windows_open || e2e_fail "Escape ended a running recording"
[ "$(mp4s)" -eq 1 ] || e2e_fail "$(mp4s) files after a double press"
until_true 60 label_reads '^● 0:0[1-9]$' ||
  e2e_fail "the tray label does not count: '$(label)'"
[ "$(count '"summary": "Aufnahme fehlgeschlagen"')" -eq 2 ] || e2e_fail "a press failed: $(cat "$notes")"
# About 2.5 s of recording in all.
sleep "$(awk -v a="$started" -v now="$(date +%s.%N)" 'BEGIN { r = 2.5 - (now - a); print (r > 0 ? r : 0) }')"

# Stopp on the bar.
click_bar 180 24
stopped=$(date +%s.%N)
closed=
cleared=
for _ in $(seq 100); do
  now=$(date +%s.%N)
  [ -z "$closed" ] && windows_closed && closed=$now
  [ -z "$cleared" ] && [ -z "$(label)" ] && cleared=$now
  [ -n "$closed" ] && [ -n "$cleared" ] && break
  sleep 0.05
done
[ -n "$closed" ] || e2e_fail "Stopp left the windows open"
[ -n "$cleared" ] || e2e_fail "the tray label stayed '$(label)' after the stop"
# The windows close when the slot leaves running; the label follows within one tick.
awk -v c="$closed" -v l="$cleared" -v s="$stopped" 'BEGIN {
  printf "stop: windows closed after %.3f s, label cleared after %.3f s\n", c - s, l - s
  exit !(l - c <= 0.55) }' || e2e_fail "the label was cleared more than 500 ms after the stop"
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 35 || e2e_fail "no notification after Stopp"
video=$(find "$videos" -name 'Tovrin *.mp4')
grep -F "Bildschirmaufnahme gesichert" "$notes" | grep -qF "\"body\": \"$(basename "$video")\"" ||
  e2e_fail "the notification does not name only the file: $(cat "$notes")"
e2e_wait_for_text "$shown" "uris" 10 || e2e_fail "the file manager was not asked to show the file"
python3 - "$shown" "$video" <<'PY' || e2e_fail "ShowItems: $(cat "$shown")"
import json, sys, urllib.parse
calls = [json.loads(line) for line in open(sys.argv[1])]
uris = [u for c in calls for u in c["uris"]]
sys.exit(0 if uris == ["file://" + urllib.parse.quote(sys.argv[2])] else 1)
PY
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height \
  -of csv=p=0 "$video")
[ "$size" = "h264,400,250" ] || e2e_fail "the region's video: $size"
# Its first frame is the region of the screen (a flip or swapped channels would fall far below).
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
convert "$E2E_HOME/before.png" -crop 400x250+301+201 +repage "$E2E_HOME/want.png"
psnr=$(compare -metric PSNR "$E2E_HOME/want.png" "$E2E_HOME/first.png" null: 2>&1 || true)
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }' ||
  e2e_fail "first frame against the region: PSNR $psnr dB"
echo "region recording: ok"

# 4. SIGKILL mid-recording: the file decodes up to its last fragment.
xdotool key ctrl+shift+5
until_true 600 windows_open || e2e_fail "the full-screen hotkey prepared nothing"
xdotool key ctrl+shift+5
killed=
for _ in $(seq 400); do
  killed=$(find "$videos" -name 'Tovrin *.mp4' ! -samefile "$video" -size +64k)
  [ -n "$killed" ] && break
  sleep 0.05
done
[ -n "$killed" ] || e2e_fail "no fragment reached the full-screen recording's file"
sleep 1.2
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null
E2E_PID=
read -r packets frames <<<"$(ffprobe -v error -count_frames -count_packets -select_streams v:0 \
  -show_entries stream=nb_read_packets,nb_read_frames -of csv=p=0 "$killed" | tr ',' ' ')"
echo "after SIGKILL: $(stat -c %s "$killed") bytes, $packets packets, $frames frames decoded"
[ "${packets:-0}" -ge 30 ] && [ "$frames" = "$packets" ] ||
  e2e_fail "the killed recording does not decode up to its last fragment"

echo "recording_flows: ok"
