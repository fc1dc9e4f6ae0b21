#!/usr/bin/env bash
# Global hotkeys of the real program: a combination another X client grabbed first is logged as
# unavailable while the other hotkeys work; holding a capture hotkey down captures once.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home shots "$(e2e_after_capture false false true)" \
  '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1", "area": "CmdOrCtrl+Shift+2",
               "showApp": "CmdOrCtrl+Shift+E"}'
shots=$E2E_SAVE_FOLDER

ready=$E2E_HOME/grabbed
e2e_fake "$ready" grab_key.py 2 0x5 "$ready"

e2e_start "$program"

# The show-app hotkey opens the editor; pressed again until the hotkeys are registered.
for _ in $(seq 30); do
  xdotool key ctrl+shift+e
  sleep 0.5
  [ -n "$(e2e_visible_window '^Tovrin$')" ] && break
done
[ -n "$(e2e_visible_window '^Tovrin$')" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the show-app hotkey did not open the editor"; }

# Held for 1.5 s (the key repeats meanwhile): one capture, one file.
xdotool keydown ctrl+shift+1
sleep 1.5
xdotool keyup ctrl+shift+1
for _ in $(seq 100); do
  [ -n "$(find "$shots" -name 'Tovrin *.png' -size +0)" ] && break
  sleep 0.1
done
sleep 1  # a second capture, if any, would land meanwhile
count=$(find "$shots" -name 'Tovrin *.png' | wc -l)
[ "$count" -eq 1 ] || e2e_fail "holding the capture hotkey wrote $count files, not 1"

# The log file is complete once the program has ended.
e2e_stop
grep -qF "Kürzel nicht verfügbar: CmdOrCtrl+Shift+2: " "$E2E_LOG" ||
  e2e_fail "no 'Kürzel nicht verfügbar' record for CmdOrCtrl+Shift+2"
[ "$(grep -c 'Kürzel nicht verfügbar' "$E2E_LOG")" -eq 1 ] ||
  e2e_fail "other hotkeys were reported unavailable too: $(grep 'Kürzel' "$E2E_LOG")"
# Neither a watcher nor an XEmbed tray runs here.
grep -qF "Kein Infobereich gefunden: das Tray-Symbol ist nicht sichtbar" "$E2E_LOG" ||
  e2e_fail "no warning about the missing tray"
echo "hotkeys: ok"
