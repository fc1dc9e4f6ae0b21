#!/usr/bin/env bash
# SIGTERM during a burst of 20 full-screen saves: the program waits for the running saves
# (bounded), exits 0, and the save folder holds only complete images, no temporary file. Every
# press is saved, or refused and told, or named as not saved.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home shots "$(e2e_after_capture false false true)" \
  '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}'
shots=$E2E_SAVE_FOLDER

e2e_start "$program"
e2e_press_hotkey ctrl+shift+1
for _ in $(seq 300); do
  [ -n "$(find "$shots" -name 'Tovrin *.png')" ] && break
  e2e_check_alive
  sleep 0.1
done
[ -n "$(find "$shots" -name 'Tovrin *.png')" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the capture hotkey wrote nothing"; }
before=$(find "$shots" -name 'Tovrin *.png' | wc -l)

xdotool key --delay 15 --repeat 20 ctrl+shift+1
e2e_stop 20

mapfile -t files < <(find "$shots" -mindepth 1 -maxdepth 1)
after=$(find "$shots" -name 'Tovrin *.png' | wc -l)
[ "$after" -gt "$before" ] || e2e_fail "the burst wrote no file before the quit"
for f in "${files[@]}"; do
  case $(basename "$f") in
    Tovrin\ *.png) ;;
    *) e2e_fail "a file that is no capture was left: $(basename "$f")" ;;
  esac
  convert -regard-warnings "$f" null: 2>/dev/null || e2e_fail "$(basename "$f") is not a complete image"
done
refused=$(grep -c "Zu viele Aufnahmen warten auf das Speichern" "$E2E_LOG")
unsaved=$(grep -F "Nicht gespeichert: " "$E2E_LOG" | sed -E 's/.*Nicht gespeichert: Aufnahmen? von //' |
  tr ',' '\n' | grep -c '[0-9]')
[ $((after - before + refused + unsaved)) -eq 20 ] ||
  e2e_fail "of 20 presses $((after - before)) saved, $refused refused, $unsaved told as not saved"
echo "quit_during_saves: $((after - before)) of 20 saves written, all complete;" \
  "$refused refused, $unsaved told as not saved"
