#!/usr/bin/env bash
# SIGTERM right after a recording's stop, while its file is still being finished (the probe's
# sink takes 3 s to finalise, longer than quit waits for capture workers): the program waits
# for the finish, exits 0, and the file ends with its last fragment and lasts as long as the
# recording ran.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home videos '"hotkeys": {"recordFullscreen": "CmdOrCtrl+Shift+5"}'
export TOVRIN_TEST_RECORDING_SINK=slow-finish
videos=$E2E_SAVE_FOLDER

bar_open() { e2e_visible_window '^Bildschirmaufnahme$'; }
videos_written() { find "$videos" -name 'Tovrin *.mp4' | wc -l; }

e2e_start "$program"
e2e_prepare_fullscreen_recording ctrl+shift+5
xdotool key ctrl+shift+5
for _ in $(seq 600); do [ "$(videos_written)" -ge 1 ] && break; e2e_check_alive; sleep 0.05; done
[ "$(videos_written)" -eq 1 ] || e2e_fail "the second press started no recording"
begun=$(date +%s.%N)
sleep 4.5
xdotool key ctrl+shift+5
pressed=$(date +%s.%N)
# The stop has taken the recording once its bar is gone; the file is being finished now.
for _ in $(seq 600); do [ -z "$(bar_open)" ] && break; e2e_check_alive; sleep 0.05; done
[ -z "$(bar_open)" ] || e2e_fail "the third press did not stop the recording"
e2e_stop
ended=$(date +%s.%N)

video=$(find "$videos" -name 'Tovrin *.mp4')
# A finished fragmented MP4 ends with its fragment index, whose last box is "mfro".
[ "$(tail -c 12 "$video" | head -c 4)" = mfro ] ||
  e2e_fail "the file was cut: it does not end with its fragment index"
duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$video") ||
  e2e_fail "ffprobe cannot read $video"
# From the file's reservation (the start-up comes off: over 2 s on a loaded machine) to the stop
# press, and no longer than until the program had ended.
awk -v d="$duration" -v a="$begun" -v p="$pressed" -v b="$ended" 'BEGIN {
  printf "recording_quit: %.3f s recorded in %.3f s\n", d, p - a
  exit !(d > p - a - 3.5 && d < b - a + 0.3) }' || e2e_fail "the file is $duration s long"
echo "recording_quit: ok"
