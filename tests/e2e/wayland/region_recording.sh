#!/usr/bin/env bash
# A region recording on sway through the ScreenCast portal (the real frontend, our backend's
# colour bars at the display's size): `--action record-area` opens the overlay, a drag chooses
# 400 x 300 at (300, 200), the next press starts and the one after stops. The file is H.264 of
# the region's size whose first frame is that crop of the shared display (PSNR >= 30 dB).
#   region_recording.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
WL_SESSION_RUNTIME=$XDG_RUNTIME_DIR
e2e_private_home
source "$(dirname "$0")/portal_lib.sh"
wl_private_bus
read -r width height < <(wl_screen_size)
wl_screencast "$E2E_HOME/screencast.jsonl" --pattern "$width" "$height"
notes=$E2E_HOME/notifications.jsonl
wl_input_start "$2"
wl_pointer 1000 800
wl_reference "$E2E_HOME/screen.png"

e2e_start "$program" --action record-area
want=$(wl_shaded "$(wl_rgb "$E2E_HOME/screen.png" 300 200)")
wl_shows 300 200 "$want" || { cat "$E2E_HOME/out.txt"; e2e_fail "no overlay: $WL_SEEN at 300,200"; }
wl_drag 300 200 700 500
# The bar is a layer surface, in no window list: the program's note says frame and bar opened.
opened() { [ "$(grep -c "Fenster nicht von der Aufnahme ausgenommen" "$E2E_LOG" 2>/dev/null)" -ge 2 ]; }
for _ in $(seq 300); do
  opened && break
  e2e_check_alive
  sleep 0.1
done
opened || e2e_fail "no recording bar"
"$program" --action record-area || e2e_fail "the start press failed"
for _ in $(seq 300); do [ -n "$(find "$WL_VIDEOS" -name '*.mp4' -size +1k)" ] && break; sleep 0.1; done
sleep 1  # a recording of some length
"$program" --action record-area || e2e_fail "the stop press failed"
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 40 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no notification after the stop"; }
video=$(find "$WL_VIDEOS" -name 'Tovrin *.mp4')
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height \
  -of csv=p=0 "$video")
[ "$size" = "h264,400,300" ] || e2e_fail "the recording is $size, not h264 400 x 300"
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
wl_screen_reference "$width" "$height" "$E2E_HOME/pattern.png"
convert "$E2E_HOME/pattern.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
psnr=$(compare -metric PSNR "$E2E_HOME/want.png" "$E2E_HOME/first.png" null: 2>&1 || true)
echo "region's first frame against the shared display's crop: PSNR $psnr dB"
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 30) }' ||
  e2e_fail "first frame against the crop: PSNR $psnr dB"
e2e_stop
echo "wayland region recording: ok"
