#!/usr/bin/env bash
# A region recording on GNOME, which offers no layer surfaces, over another program's window that
# fills the screen with a picture: `--action record-area` opens the overlay, a drag chooses
# 400 x 300 at (300, 200), the next press starts. Frame and bar show around and below the region
# (the bar's running look where the program puts it), and the file's first frame is that crop
# of the picture as the desktop showed it before (PSNR >= 30 dB): neither is in the recorded
# pixels. Stopp on the bar stops it, and the screen shows the picture there again. A second
# recording: a click beside the bar reaches the window below; the next press stops it.
#   region_recording_gnome.sh <program>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
WL_SESSION_RUNTIME=$XDG_RUNTIME_DIR
e2e_private_home
clicks=$E2E_HOME/clicks.txt
wl_show_picture "$clicks"
# Pointer and screenshots come from the desktop, on its own bus.
wl_input_start ""
wl_pointer 1000 800  # the cursor rests away from every spot looked at
source "$(dirname "$0")/portal_lib.sh"
wl_private_bus
wl_reference() {  # <out.png>
  DBUS_SESSION_BUS_ADDRESS=$WL_DESKTOP_BUS /usr/bin/python3 "$E2E_WAYLAND_HERE/wayland/portal_shot.py" "$1"
}
wl_screencast "$E2E_HOME/screencast.jsonl" --mutter "$WL_DESKTOP_BUS"
# The shell takes one picture at a time: the overlay's is waited for before the test looks.
DBUS_SESSION_BUS_ADDRESS=$WL_DESKTOP_BUS wl_watch_shots

# Frame and bar opened: the program notes one line for each.
opened() {  # <notes>
  [ "$(grep -c "Fenster nicht von der Aufnahme ausgenommen" "$E2E_LOG" 2>/dev/null)" -ge "$1" ]
}
# The bar, 230 x 48 at (385, 516), shows it running by the red dot before the time (its pixel
# 23, 24).
running() {
  local c
  wl_reference "$E2E_HOME/shown.png" || return 1
  WL_SEEN=$(wl_rgb "$E2E_HOME/shown.png" 408 540)
  c=${WL_SEEN#\#}
  [ $((16#${c:0:2} - 16#${c:2:2})) -ge 40 ]
}
# A recording of the region, prepared by the <n>-th overlay and started.
record() {  # <n>
  "$program" --action record-area || e2e_fail "record-area press $1 failed"
  wl_wait_own_shot "$1"
  want=$(wl_shaded "$(wl_rgb "$E2E_HOME/screen.png" 300 200)")
  wl_shows 300 200 "$want" || { cat "$E2E_HOME/out.txt"; e2e_fail "no overlay: $WL_SEEN at 300,200"; }
  wl_drag 300 200 700 500
  wl_pointer 1000 800
  for _ in $(seq 300); do
    opened $(($1 * 2)) && break
    e2e_check_alive
    sleep 0.1
  done
  opened $(($1 * 2)) || e2e_fail "no recording bar"
  "$program" --action record-area || e2e_fail "the start press failed"
  for _ in $(seq 300); do
    running && break
    e2e_check_alive
    sleep 0.05
  done
  running || e2e_fail "the bar never showed it running: $WL_SEEN at 408,540"
}
# The screen before any frame or bar: what a recording of the region must show.
wl_reference "$E2E_HOME/empty.png"

owns_name() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.tovrin.kelp-moor 2>/dev/null | grep -q true
}
# An --action before the program owns its name would start a second program.
e2e_start "$program"
for _ in $(seq 300); do owns_name && break; e2e_check_alive; sleep 0.1; done
owns_name || e2e_fail "the program did not take its bus name"
record 1
# The frame's ring above the region (its outer 2 px, dashed) differs from the picture there.
row() { convert "$1" -crop 400x1+300+197 +repage "$2"; }
row "$E2E_HOME/shown.png" "$E2E_HOME/ring.png"
row "$E2E_HOME/empty.png" "$E2E_HOME/no-ring.png"
ring=$(compare -metric AE "$E2E_HOME/ring.png" "$E2E_HOME/no-ring.png" null: 2>&1)
[ "${ring%% *}" -ge 100 ] 2>/dev/null || e2e_fail "no frame above the region: $ring pixels differ"
sleep 1.5  # a recording of some length
wl_pointer 565 540
wl_press
wl_release
wl_pointer 1000 800
wl_wait_saved 1 "Stopp on the bar saved no recording"
[ ! -s "$clicks" ] || e2e_fail "the click on Stopp reached the window below: $(cat "$clicks")"
video=$(find "$WL_VIDEOS" -name 'Tovrin *.mp4')
wl_h264_of "$video" 400x300 "the recording stopped on the bar"
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
convert "$E2E_HOME/empty.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
psnr=$(compare -metric PSNR "$E2E_HOME/want.png" "$E2E_HOME/first.png" null: 2>&1 || true)
echo "region's first frame against the screen without frame and bar: PSNR $psnr dB"
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 30) }' ||
  e2e_fail "first frame against the screen: PSNR $psnr dB"
gone() {
  wl_reference "$E2E_HOME/after.png" &&
    convert "$E2E_HOME/after.png" -crop 420x380+290+190 +repage "$E2E_HOME/after-crop.png" &&
    convert "$E2E_HOME/empty.png" -crop 420x380+290+190 +repage "$E2E_HOME/empty-crop.png" &&
    [ "$(compare -metric AE "$E2E_HOME/after-crop.png" "$E2E_HOME/empty-crop.png" null: 2>&1)" = 0 ]
}
for _ in $(seq 100); do gone && break; sleep 0.05; done
gone || e2e_fail "frame or bar stayed on the screen after Stopp"

# A click beside the bar, on the recorded window, reaches that window.
record 2
wl_pointer 1500 300
wl_press
wl_release
wl_pointer 1000 800
for _ in $(seq 100); do [ -s "$clicks" ] && break; sleep 0.05; done
[ "$(cat "$clicks" 2>/dev/null)" = "1500 300" ] ||
  e2e_fail "the click beside the bar did not reach the window below: '$(cat "$clicks" 2>/dev/null)'"
"$program" --action record-area || e2e_fail "the stop press failed"
wl_wait_saved 2 "the stop press saved no recording"
e2e_stop
echo "gnome region recording: ok"
