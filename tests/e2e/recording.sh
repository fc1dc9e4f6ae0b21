#!/usr/bin/env bash
# Screen recording in the real program, driven by the full-screen recording hotkey: the first
# press opens frame and bar, a double press starts one recording, a third press stops it with
# "Bildschirmaufnahme gesichert" and the file name; the file is H.264 yuv420p at the display's
# size, ~30 fps, as long as the time between the presses, its first frame the screen with the
# pointer drawn. A second recording ended by SIGTERM is finished and playable.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home videos '"hotkeys": {"recordFullscreen": "CmdOrCtrl+Shift+5"}'
videos=$E2E_SAVE_FOLDER
notes=$E2E_HOME/notifications.txt
e2e_fake "$notes" notification_daemon.py "$notes"

bar_open() { e2e_visible_window '^Bildschirmaufnahme$'; }
videos_written() { find "$videos" -name 'Tovrin *.mp4' | wc -l; }
probe() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration -of default=nw=1 "$1"
}
field() { sed -n "s/^$1=//p" "$2"; }

e2e_start "$program"
e2e_prepare_fullscreen_recording ctrl+shift+5
xdotool mousemove 1919 1079  # the pointer on the last pixel, out of the comparison's way
sleep 0.3
import -window root "$E2E_HOME/before.png"

# Two presses a few ms apart: the second finds the recorder starting and does nothing.
# (xdotool's default 12 ms between keys can already find it running, and stop it.)
xdotool key --delay 0 ctrl+shift+5 ctrl+shift+5
# The start reserves the file first, then starts the recorder.
for _ in $(seq 600); do [ "$(videos_written)" -ge 1 ] && break; e2e_check_alive; sleep 0.05; done
started=$(date +%s.%N)
[ "$(videos_written)" -eq 1 ] || e2e_fail "$(videos_written) recording files after a double press"
sleep 1.5
xdotool mousemove 400 300  # the pointer moves into view
sleep 3.5
[ -n "$(bar_open)" ] || e2e_fail "the double press stopped the recording"
xdotool key ctrl+shift+5
pressed=$(date +%s.%N)
# The stop closes the bar, finishes the file and then tells.
for _ in $(seq 300); do [ -z "$(bar_open)" ] && break; e2e_check_alive; sleep 0.1; done
[ -z "$(bar_open)" ] || { cat "$notes" "$E2E_LOG"; xdotool search --pid "$E2E_PID" --name "" getwindowname %@; e2e_fail "the bar stayed open after the stop"; }
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 35 ||
  { cat "$E2E_LOG"; e2e_fail "no notification after the stop"; }
stopped=$(date +%s.%N)
video=$(find "$videos" -name 'Tovrin *.mp4')
grep -F "Bildschirmaufnahme gesichert" "$notes" | grep -qF "\"body\": \"$(basename "$video")\"" ||
  e2e_fail "the notification does not name only the file: $(cat "$notes")"

probe "$video" >"$E2E_HOME/probe.txt" || e2e_fail "ffprobe cannot read $video"
[ "$(field codec_name "$E2E_HOME/probe.txt")" = h264 ] || e2e_fail "codec: $(cat "$E2E_HOME/probe.txt")"
[ "$(field pix_fmt "$E2E_HOME/probe.txt")" = yuv420p ] || e2e_fail "pixel format: $(cat "$E2E_HOME/probe.txt")"
[ "$(field width "$E2E_HOME/probe.txt")x$(field height "$E2E_HOME/probe.txt")" = 1920x1080 ] ||
  e2e_fail "size: $(cat "$E2E_HOME/probe.txt")"
frames=$(field nb_read_frames "$E2E_HOME/probe.txt")
duration=$(field duration "$E2E_HOME/probe.txt")
# The file starts with the first frame, after the recorder's start-up (about 0.2 s on an idle
# machine, over 2 s on a loaded one), and the frame rate drops under load while the queue holds
# the capture back: the lower bounds leave room for both. Longer than from the file to the
# notification, or more than 30 fps, is a fault at any load.
awk -v d="$duration" -v a="$started" -v p="$pressed" -v b="$stopped" -v f="$frames" 'BEGIN {
  fps = f / d
  printf "recording: %d frames in %.3f s (%.1f fps), %.3f s from the file to the stop press\n",
    f, d, fps, p - a
  if (d < p - a - 3.5 || d > b - a + 0.3) exit 1
  if (fps < 3 || fps > 31) exit 1 }' ||
  e2e_fail "timing: $(cat "$E2E_HOME/probe.txt")"

# The first frame is the screen as it was (bar and all, no compositor): a flip or swapped
# channels would fall far below 35 dB.
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
psnr=$(compare -metric PSNR "$E2E_HOME/before.png" "$E2E_HOME/first.png" null: 2>&1 || true)
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 35) }' ||
  e2e_fail "first frame against the screen: PSNR $psnr dB"
# The pointer moved to (400, 300) shows there in a late frame (the screen there is uniform).
ffmpeg -v error -sseof -0.5 -i "$video" -frames:v 1 "$E2E_HOME/last.png" || e2e_fail "no last frame"
convert "$E2E_HOME/last.png" -crop 24x24+400+300 +repage "$E2E_HOME/pointer.png"
convert "$E2E_HOME/before.png" -crop 24x24+400+300 +repage "$E2E_HOME/no-pointer.png"
differs=$(compare -metric AE "$E2E_HOME/pointer.png" "$E2E_HOME/no-pointer.png" null: 2>&1 || true)
[ "${differs%% *}" -gt 20 ] 2>/dev/null || e2e_fail "no pointer in the video ($differs pixels differ)"

# A recording running when SIGTERM comes is finished first: exit 0 within 5 s, a playable file.
xdotool key ctrl+shift+5
e2e_wait_window '^Bildschirmaufnahme$' 300 >/dev/null || e2e_fail "no bar for the second recording"
xdotool key ctrl+shift+5
for _ in $(seq 600); do [ "$(videos_written)" -ge 2 ] && break; e2e_check_alive; sleep 0.05; done
begun=$(date +%s.%N)
sleep 4
sigterm=$(date +%s.%N)
e2e_stop
ended=$(date +%s.%N)
second=$(find "$videos" -name 'Tovrin *.mp4' -newer "$video")
[ -n "$second" ] || e2e_fail "no second recording"
probe "$second" >"$E2E_HOME/probe2.txt" || e2e_fail "the recording ended by SIGTERM does not play"
# As long as it ran: from the file's reservation (the start-up comes off) to SIGTERM, and no
# longer than until the program had ended.
awk -v d="$(field duration "$E2E_HOME/probe2.txt")" -v a="$begun" -v s="$sigterm" -v b="$ended" 'BEGIN {
  printf "after SIGTERM: %.3f s recorded in %.3f s\n", d, s - a
  exit !(d > s - a - 3.5 && d < b - a + 0.3) }' ||
  e2e_fail "after SIGTERM: $(cat "$E2E_HOME/probe2.txt")"
grep -qF "Aufnahme beim Beenden gesichert: $second" "$E2E_LOG" || e2e_fail "the quit did not log the file"

echo "recording: ok"
