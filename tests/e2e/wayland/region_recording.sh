#!/usr/bin/env bash
# A region recording on sway through the ScreenCast portal (the real frontend, our backend's
# colour bars at the display's size): `--action record-area` opens the overlay, a drag chooses
# 400 x 300 at (300, 200), the next press starts and the one after stops. The file is H.264 of
# the region's size whose first frame is that crop of the shared display (PSNR >= 30 dB).
# A second one is stopped by Stopp on its bar, clicked once the bar shows it running: the file
# plays at ~30 fps and frame and bar are gone from the screen.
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
# One note for the frame, one for the bar: <notes> of them have been written.
opened() {  # <notes>
  [ "$(grep -c "Fenster nicht von der Aufnahme ausgenommen" "$E2E_LOG" 2>/dev/null)" -ge "$1" ]
}
for _ in $(seq 300); do
  opened 2 && break
  e2e_check_alive
  sleep 0.1
done
opened 2 || e2e_fail "no recording bar"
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

# Stopp on the bar. The bar lies where the program puts it below the region (230 x 48 at
# 385, 516); it shows Stopp only once it has learnt of the start, and a click before that meets
# the prepared bar. Its running look is the red dot before the time (bar pixel 23, 24).
running() {  # <x> <y>: red outweighs green there
  local c
  wl_reference "$E2E_HOME/shown.png" || return 1
  WL_SEEN=$(wl_rgb "$E2E_HOME/shown.png" "$1" "$2")
  c=${WL_SEEN#\#}
  [ $((16#${c:0:2} - 16#${c:2:2})) -ge 40 ]
}
find "$WL_VIDEOS" -name 'Tovrin *.mp4' >"$E2E_HOME/known"
"$program" --action record-area || e2e_fail "the second record-area press failed"
wl_shows 300 200 "$want" || e2e_fail "no second overlay: $WL_SEEN at 300,200"
wl_drag 300 200 700 500
for _ in $(seq 300); do
  opened 4 && break
  e2e_check_alive
  sleep 0.1
done
opened 4 || e2e_fail "no second recording bar"
"$program" --action record-area || e2e_fail "the second start press failed"
for _ in $(seq 300); do
  running 408 540 && break
  e2e_check_alive
  sleep 0.05
done
running 408 540 || e2e_fail "the bar never showed it running: $WL_SEEN at 408,540"
sleep 1.5  # a recording of some length
wl_pointer 565 540
wl_press
wl_release
wl_pointer 1000 800  # where it was in the screen's reference
wl_wait_saved 2 "Stopp on the bar saved no recording"
gone() {
  wl_reference "$E2E_HOME/after.png" &&
    [ "$(compare -metric AE "$E2E_HOME/after.png" "$E2E_HOME/screen.png" null: 2>&1)" = 0 ]
}
for _ in $(seq 100); do gone && break; sleep 0.05; done
gone || e2e_fail "frame or bar stayed on the screen after Stopp"
video=$(find "$WL_VIDEOS" -name 'Tovrin *.mp4' | grep -vxF -f "$E2E_HOME/known")
[ -n "$video" ] || e2e_fail "Stopp on the bar left no new file"
wl_h264_of "$video" 400x300 "the recording stopped on the bar"
awk -v d="$(wl_field duration)" -v f="$(wl_field nb_read_frames)" 'BEGIN {
  printf "stopped on the bar: %d frames in %.3f s (%.1f fps)\n", f, d, f / d
  exit !(d >= 1 && f / d >= 20 && f / d <= 31) }' ||
  e2e_fail "timing: $(cat "$E2E_HOME/probe.txt")"
e2e_stop
echo "wayland region recording: ok"
