#!/usr/bin/env bash
# The parts the program opens on first use, each carried inside its file, in one run: text
# recognition, a recording, recognition again, the update check, a recording again. Each
# succeeds whatever part was opened before it.
#   modules_one_run.sh <probe> <https_server.py>
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/region_lib.sh"  # in the test command's own session
program=$1 server=$2
e2e_saving_home videos '"autoUpdateCheck": false' \
  '"hotkeys": {"recognizeText": "Control+Alt+O", "recordFullscreen": "CmdOrCtrl+Shift+5"}'
videos=$E2E_SAVE_FOLDER

https=$E2E_HOME/https
mkdir -p "$https"
python3 "$server" start "$https" || e2e_fail "the HTTPS server did not start"
trap 'python3 "$server" stop "$https"; e2e_cleanup' EXIT
printf '{"version":"0.4.1","platforms":{"linux-x86_64":{"url":"https://127.0.0.1:%s/file/x","signature":"x"}}}' \
  "$(cat "$https/port")" >"$https/files/latest.json"
export TOVRIN_TEST_UPDATE_ENDPOINT="https://127.0.0.1:$(cat "$https/port")/file/latest.json"
export TOVRIN_TEST_UPDATE_PUBKEY=unused  # the check reads no signature
export TOVRIN_TEST_UPDATE_CA=$https/ca.pem
export TOVRIN_TEST_UPDATE_FIRST_DELAY=3600  # the check runs when asked, not by itself

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"

printf 'Einstellungen speichern\n' >"$E2E_HOME/text.txt"
e2e_render_text "$E2E_HOME/text.txt" "$E2E_HOME/text.png"
convert -size 1920x1080 xc:'#f4f4f4' "$E2E_HOME/text.png" -geometry +100+100 -composite \
  -depth 8 "$E2E_HOME/screen.png" || e2e_fail "could not make the screen image"
display -window root "$E2E_HOME/screen.png"
wh=$(identify -format '%wx%h' "$E2E_HOME/text.png")

recognize() {  # <round>
  : >"$notes"
  printf 'vorher' | xclip -selection clipboard -i >/dev/null 2>&1
  open_selection ctrl+alt+o 1
  drag 100 100 $((100 + ${wh%x*})) $((100 + ${wh#*x}))
  e2e_wait_for_text "$notes" '"Text kopiert"' 60 ||
    { cat "$E2E_LOG"; e2e_fail "recognition $1: $(cat "$notes")"; }
  [ "$(xclip -selection clipboard -o 2>/dev/null)" = "Einstellungen speichern" ] ||
    e2e_fail "recognition $1: the clipboard holds $(xclip -selection clipboard -o)"
  echo "recognition $1: ok"
}

bar_open() { e2e_visible_window '^Bildschirmaufnahme$'; }
videos_written() { find "$videos" -name 'Tovrin *.mp4' | wc -l; }
record() {  # <round>
  : >"$notes"
  e2e_prepare_fullscreen_recording ctrl+shift+5
  xdotool key ctrl+shift+5
  for _ in $(seq 200); do [ "$(videos_written)" -ge "$1" ] && break; e2e_check_alive; sleep 0.05; done
  [ "$(videos_written)" -ge "$1" ] || { cat "$E2E_LOG" "$notes"; e2e_fail "recording $1 did not start"; }
  sleep 1
  xdotool key ctrl+shift+5
  e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 35 ||
    { cat "$E2E_LOG" "$notes"; e2e_fail "recording $1 was not saved"; }
  for _ in $(seq 50); do [ -z "$(bar_open)" ] && break; sleep 0.1; done
  echo "recording $1: ok"
}

e2e_start "$program"
recognize 1
record 1
recognize 2

# The update check, asked for from the tray: the offer shows in the tray.
e2e_tray_connect "$registered" || e2e_fail "no tray item"
e2e_tray_click "Nach Updates suchen …"
offer="Update auf Version 0.4.1 installieren …"
for _ in $(seq 200); do e2e_tray_layout | grep -qF "$offer" && break; e2e_check_alive; sleep 0.1; done
e2e_tray_layout | grep -qF "$offer" || { cat "$E2E_LOG"; e2e_fail "the check found no update"; }
echo "update check: ok"

record 2
for video in "$videos"/*.mp4; do
  ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$video" | grep -qx h264 ||
    e2e_fail "$(basename "$video") does not play"
done
grep -F "konnte nicht geladen werden" "$E2E_LOG" && e2e_fail "a part did not load"
e2e_stop
echo "modules_one_run: ok"
