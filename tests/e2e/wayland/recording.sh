#!/usr/bin/env bash
# Screen recording on a Wayland desktop through the ScreenCast portal (the real frontend with
# the test backend tests/fakes/screencast_portal.py): on sway and KDE the shared monitor is a
# test pattern GStreamer sends into PipeWire, on GNOME mutter's own stream of its monitor.
# The first press shows the desktop's consent once and keeps its restore token; the next
# recording passes it back unasked. A full-display recording started and stopped by --action is
# an H.264 MP4 of the display's size, ~30 fps, whose first frame is the screen (PSNR >= 30 dB);
# with the pointer hidden in the settings the portal is asked for no pointer. A sharing the
# desktop ends, or a stream that dies, mid-recording ends the recording with its German text
# and leaves a playable file; a refused sharing starts nothing and says so.
# With a DMA-BUF producer (tests/fakes/dmabuf_producer.cpp) the shared monitor is its screen in
# linear DMA-BUF instead.
#   recording.sh <program> [dmabuf producer]
source "$(dirname "$0")/../lib.sh"
program=$1
dmabuf_producer=${2:-}
[ -n "${WAYLAND_DISPLAY:-}" ] || e2e_fail "no Wayland session (run inside tools/wayland-session.sh)"
WL_SESSION_RUNTIME=$XDG_RUNTIME_DIR
e2e_private_home
source "$(dirname "$0")/portal_lib.sh"
wl_private_bus
desktop=${TOVRIN_TEST_DESKTOP:-sway}
width=1920 height=1080

calls=$E2E_HOME/screencast.jsonl
if [ -n "$dmabuf_producer" ]; then
  wl_screencast "$calls" --dmabuf "$width" "$height" "$dmabuf_producer"
elif [ "$desktop" != gnome ]; then
  wl_screencast "$calls" --pattern "$width" "$height"
else
  wl_screencast "$calls" --mutter "$WL_DESKTOP_BUS"
fi
notes=$E2E_HOME/notifications.jsonl
videos=$WL_VIDEOS
token=$XDG_STATE_HOME/org.tovrin.kelp-moor/screencast-token

videos_written() { find "$videos" -name 'Tovrin *.mp4' | wc -l; }
probe() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration -of default=nw=1 "$1"
}
field() { sed -n "s/^$1=//p" "$2"; }
action() { "$program" --action "$1" >>"$E2E_HOME/actions.txt" 2>&1 || e2e_fail "--action $1 failed"; }
# A recording is prepared once its bar is up. No desktop here lists them to a client (GNOME
# shows no window list, sway's tree holds no layer surfaces): the program's note that it cannot
# keep the frame and bar out of other captures says they opened.
windows_noted() { grep -c "Fenster nicht von der Aufnahme ausgenommen" "$E2E_LOG" 2>/dev/null; }
prepare() {
  local before
  before=$(windows_noted)
  action record-fullscreen
  for _ in $(seq 300); do
    [ "$(windows_noted)" -ge $((before + 2)) ] && return 0
    e2e_check_alive
    sleep 0.1
  done
  cat "$E2E_HOME/out.txt"
  e2e_fail "no recording bar"
}
# The file is reserved first; the recording runs once our stream takes the shared one's frames.
streaming() {
  pw-dump 2>/dev/null | /usr/bin/python3 -c '
import json, sys
try:
    objects = json.load(sys.stdin)
except ValueError:  # a dump cut short by a change meanwhile
    sys.exit(1)
sys.exit(not any(o.get("info", {}).get("props", {}).get("node.name") == "tovrin-recording" and
                 o["info"].get("state") == "running" for o in objects))'
}
# The files of earlier recordings, noted before a new one; the new one's name.
note_videos() { find "$videos" -name 'Tovrin *.mp4' | sort >"$E2E_HOME/known"; }
new_video() { find "$videos" -name 'Tovrin *.mp4' | sort | comm -13 "$E2E_HOME/known" -; }
# Frames are in the new file once its first fragment plays (the header alone holds none).
new_has_frames() {
  local frames
  for _ in $(seq 300); do
    if [ -n "$(new_video)" ]; then
      frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries \
        stream=nb_read_frames -of default=nw=1:nk=1 "$(new_video)" 2>/dev/null)
      [ "${frames:-0}" -gt 0 ] 2>/dev/null && return 0
    fi
    e2e_check_alive
    sleep 0.1
  done
  e2e_fail "the recording wrote no frames"
}
recording_started() {  # <files before>
  for _ in $(seq 300); do
    [ "$(videos_written)" -gt "$1" ] && streaming && return 0
    e2e_check_alive
    sleep 0.1
  done
  cat "$E2E_HOME/out.txt"
  pw-dump | /usr/bin/python3 -c 'import json, sys; print([(o["info"]["props"].get("node.name"),
    o["info"].get("state")) for o in json.load(sys.stdin) if "node.name" in o.get("info", {}).get("props", {})])'
  e2e_fail "no recording started"
}
# The screen as the desktop's own tools see it.
reference() {  # <out.png>
  if [ -n "$dmabuf_producer" ]; then
    wl_dmabuf_reference "$width" "$height" "$1"
  elif [ "$desktop" != gnome ]; then
    wl_screen_reference "$width" "$height" "$1"
  else
    DBUS_SESSION_BUS_ADDRESS=$WL_DESKTOP_BUS /usr/bin/python3 "$(dirname "$0")/portal_shot.py" "$1" ||
      e2e_fail "no screenshot"
  fi
}

owns_name() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.tovrin.kelp-moor 2>/dev/null | grep -q true
}
# An --action before the program owns its name would start a second program.
start_program() {
  e2e_start "$program"
  for _ in $(seq 300); do owns_name && break; e2e_check_alive; sleep 0.1; done
  owns_name || e2e_fail "the program did not take its bus name"
}

start_program
# First press: the consent is asked for (once), then frame and bar show.
prepare
[ -s "$token" ] || e2e_fail "no restore token kept after the consent"
[ "$(stat -c %a "$token")" = 600 ] || e2e_fail "the token file is readable by others"
reference "$E2E_HOME/before.png"
action record-fullscreen
recording_started 0
sleep 2  # a recording of some length
action record-fullscreen
e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 40 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no notification after the stop"; }
video=$(find "$videos" -name 'Tovrin *.mp4')

# The recording's SelectSources carried the kept consent, the pointer drawn in, persisting.
/usr/bin/python3 - "$calls" <<'PY' || e2e_fail "portal calls: $(cat "$calls")"
import json, sys
calls = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
selects = [c["options"] for c in calls if c["call"] == "SelectSources"]
assert len(selects) == 2, selects
first, second = selects
assert first["types"] == 1 and first["persist_mode"] == 2 and first["cursor_mode"] == 2, first
assert "restore_data" not in first, first
assert second["restore_data"] == ["tovrintest", 1, "monitor-0"], second
PY

probe "$video" >"$E2E_HOME/probe.txt" || e2e_fail "ffprobe cannot read $video"
[ "$(field codec_name "$E2E_HOME/probe.txt")" = h264 ] || e2e_fail "codec: $(cat "$E2E_HOME/probe.txt")"
[ "$(field width "$E2E_HOME/probe.txt")x$(field height "$E2E_HOME/probe.txt")" = "${width}x${height}" ] ||
  e2e_fail "size: $(cat "$E2E_HOME/probe.txt")"
awk -v d="$(field duration "$E2E_HOME/probe.txt")" -v f="$(field nb_read_frames "$E2E_HOME/probe.txt")" 'BEGIN {
  printf "wayland recording: %d frames in %.3f s (%.1f fps)\n", f, d, f / d
  exit !(d >= 1 && f / d >= 20 && f / d <= 31) }' || e2e_fail "timing: $(cat "$E2E_HOME/probe.txt")"
ffmpeg -v error -i "$video" -frames:v 1 "$E2E_HOME/first.png" || e2e_fail "no first frame"
psnr=$(compare -metric PSNR "$E2E_HOME/before.png" "$E2E_HOME/first.png" null: 2>&1 || true)
echo "first frame against the screen: PSNR $psnr dB"
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 30) }' ||
  e2e_fail "first frame against the screen: PSNR $psnr dB"

# A recording that the desktop's test backend cuts short (its org.tovrin.Test method): it ends
# by itself with the failure's text and keeps a playable file.
cut_short() {  # <files before> <method> <German text>
  prepare
  note_videos
  action record-fullscreen
  recording_started "$1"
  new_has_frames
  gdbus call --session -d org.freedesktop.impl.portal.desktop.tovrintest \
    -o /org/freedesktop/portal/desktop -m "org.tovrin.Test.$2" >/dev/null || e2e_fail "no $2"
  e2e_wait_for_text "$notes" "$3" 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no message after $2"; }
  grep -F "$3" "$notes" | grep -qF '"Aufnahme fehlgeschlagen"' ||
    e2e_fail "the message is not the failure's: $(cat "$notes")"
  [ -n "$(new_video)" ] || e2e_fail "the recording cut short by $2 left no file"
  probe "$(new_video)" >"$E2E_HOME/probe-$2.txt" || e2e_fail "the recording cut short by $2 does not play"
}
# The desktop ends the sharing.
cut_short 1 Close "Die Freigabe des Bildschirms wurde beendet"

# The pointer hidden in the settings: the portal is asked for none.
e2e_stop
e2e_settings "\"saveFolder\": \"$videos\"" '"captureCursor": "exclude"'
start_program

# The stream dies mid-recording.
cut_short 2 Kill "Der Bildschirmstrom ist abgebrochen"
tail -n 3 "$calls" | grep -q '"cursor_mode": 1' || e2e_fail "the hidden pointer was not asked for: $(cat "$calls")"

# A refused sharing: nothing starts, and the user is told.
gdbus call --session -d org.freedesktop.impl.portal.desktop.tovrintest \
  -o /org/freedesktop/portal/desktop -m org.tovrin.Test.Refuse true >/dev/null
prepare
action record-fullscreen
e2e_wait_for_text "$notes" "Die Freigabe des Bildschirms wurde abgelehnt" 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no message when the sharing was refused"; }
[ "$(videos_written)" -eq 3 ] || e2e_fail "a refused sharing left a file"

e2e_stop
echo "wayland recording ($desktop${dmabuf_producer:+, DMA-BUF}): ok"
