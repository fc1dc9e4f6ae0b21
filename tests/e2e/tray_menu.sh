#!/usr/bin/env bash
# The tray menu over D-Bus, as a tray host sees it: a fake StatusNotifierWatcher takes the
# program's item; the dbusmenu layout shows the fifteen items with their labels and the hotkeys
# as shortcuts; "clicked" events open the settings, capture the screen to a file, and quit the
# program with status 0.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home shots "$(e2e_after_capture false false true)"
shots=$E2E_SAVE_FOLDER

e2e_tray_start "$program"
e2e_tray_wait_menu "$(e2e_tray_default_menu keys)" 0

e2e_tray_click "Einstellungen …"
for _ in $(seq 100); do
  [ -n "$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null)" ] ||
  e2e_fail "the settings window did not open"

e2e_tray_click "Vollbild aufnehmen"
for _ in $(seq 100); do
  [ -n "$(find "$shots" -name 'Tovrin *.png' -size +0)" ] && break
  sleep 0.1
done
[ -n "$(find "$shots" -name 'Tovrin *.png' -size +0)" ] || {
  cat "$E2E_LOG"
  e2e_fail "the full-screen capture wrote no file"
}

e2e_tray_quit
echo "tray_menu: ok"
