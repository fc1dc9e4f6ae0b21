#!/usr/bin/env bash
# A 1080p30 recording on Wayland: the program records a ScreenCast portal stream (the real
# frontend with the test backend tests/fakes/screencast_portal.py, whose GStreamer producer
# scrolls colour bars at 30 fps) for SECONDS, pinned to two cores; then, in the same run and on
# the same cores, GStreamer's `pipewiresrc ! videoconvert ! x264enc speed-preset=superfast`
# records an identical stream for as long. Prints frames, fps and dropped frames of each, CPU
# seconds per recorded second (the program: utime + stime of its process and every process it
# started, over the recording), and the ratio.
#   bench/wayland_recording.sh [build] [seconds] [cores]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
cores=${3:-0,1}
here=$(pwd)
if [ -z "${TOVRIN_SESSION_RUN:-}" ]; then
  exec tools/wayland-session.sh --desktop sway -- "$0" "$build" "$seconds" "$cores"
fi
if [ -z "${WAYLAND_RECORDING_INNER:-}" ]; then
  exec "$TOVRIN_SESSION_RUN" env WAYLAND_RECORDING_INNER=1 "$0" "$build" "$seconds" "$cores"
fi

source tests/e2e/lib.sh
WL_SESSION_RUNTIME=$XDG_RUNTIME_DIR
e2e_private_home
source tests/e2e/wayland/portal_lib.sh
wl_private_bus
wl_screencast "$E2E_HOME/calls.jsonl" --pattern 1920 1080 8
notes=$E2E_HOME/notifications.jsonl
videos=$WL_VIDEOS

# CPU ticks of a process and all its descendants.
tree_ticks() {
  local total=0 pid
  for pid in $1 $(pgrep -P "$1" 2>/dev/null); do
    [ "$pid" = "$1" ] || { total=$((total + $(tree_ticks "$pid"))); continue; }
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
probe() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=nb_read_frames:format=duration -of default=nw=1 "$1"
}
field() { sed -n "s/^$1=//p" "$2"; }
hz=$(getconf CLK_TCK)

E2E_PID=
taskset -c "$cores" "$build/tovrin" >"$E2E_HOME/out.txt" 2>&1 &
E2E_PID=$!
for _ in $(seq 300); do
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.tovrin.kelp-moor 2>/dev/null | grep -q true && break
  sleep 0.1
done
"$build/tovrin" --action record-fullscreen
for _ in $(seq 300); do swaymsg -t get_tree | grep -q '"name": "Bildschirmaufnahme"' && break; sleep 0.1; done
"$build/tovrin" --action record-fullscreen
for _ in $(seq 300); do [ -n "$(find "$videos" -name '*.mp4' -size +0)" ] && break; sleep 0.1; done
before=$(tree_ticks "$E2E_PID")
sleep "$seconds"
after=$(tree_ticks "$E2E_PID")
"$build/tovrin" --action record-fullscreen
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 60 || { cat "$E2E_HOME/out.txt"; exit 1; }
video=$(find "$videos" -name '*.mp4')
probe "$video" >"$E2E_HOME/ours.txt"
e2e_stop
# Frames per second, dropped frames: <frames> <duration>
rate() { awk -v f="$1" -v d="$2" 'BEGIN {
  printf "%d frames in %.2f s (%.1f fps, %d dropped)", f, d, f / d, (d * 30 - f > 0.5 ? int(d * 30 - f + 0.5) : 0) }'; }
ours=$(awk -v t0="$before" -v t1="$after" -v hz="$hz" -v s="$seconds" 'BEGIN { print (t1 - t0) / hz / s }')
# Printed before GStreamer runs, so a GStreamer half that fails leaves these figures.
printf "program:   %s, %.3f CPU s per recorded s\n" \
  "$(rate "$(field nb_read_frames "$E2E_HOME/ours.txt")" "$(field duration "$E2E_HOME/ours.txt")")" "$ours"

# GStreamer on an identical stream of its own producer.
gst-launch-1.0 -q videotestsrc is-live=true pattern=smpte horizontal-speed=8 ! \
  video/x-raw,format=BGRx,width=1920,height=1080,framerate=30/1 ! \
  pipewiresink mode=provide stream-properties="p,node.name=tovrin-bench-screen,media.class=Video/Source" >/dev/null 2>&1 &
E2E_FAKES+=($!)
for _ in $(seq 100); do pw-dump 2>/dev/null | grep -q tovrin-bench-screen && break; sleep 0.1; done
# On a loaded machine pipewiresrc at times links and then receives nothing: bounded, it stops
# with what it has (SIGINT makes gst-launch -e end the file) and says so.
/usr/bin/time -f "%U %S" -o "$E2E_HOME/gst.time" timeout -s INT $((3 * seconds + 30)) \
  taskset -c "$cores" gst-launch-1.0 -q -e \
  pipewiresrc target-object=tovrin-bench-screen do-timestamp=true num-buffers=$((30 * seconds)) ! \
  videoconvert ! x264enc speed-preset=superfast ! mp4mux ! \
  filesink location="$E2E_HOME/gst.mp4" >"$E2E_HOME/gst.log" 2>&1 ||
  { cat "$E2E_HOME/gst.log" >&2; exit 1; }
probe "$E2E_HOME/gst.mp4" >"$E2E_HOME/gst.txt" || { echo "gstreamer: no playable file" >&2; exit 1; }
theirs=$(awk -v gt="$(awk '{print $1 + $2}' "$E2E_HOME/gst.time")" \
  -v gd="$(field duration "$E2E_HOME/gst.txt")" 'BEGIN { print gt / gd }')
printf "gstreamer: %s, %.3f CPU s per recorded s\n" \
  "$(rate "$(field nb_read_frames "$E2E_HOME/gst.txt")" "$(field duration "$E2E_HOME/gst.txt")")" "$theirs"
awk -v o="$ours" -v t="$theirs" 'BEGIN { printf "ratio program / gstreamer: %.2f\n", o / t }'
