#!/usr/bin/env bash
# On headless GNOME (tools/wayland-session.sh --desktop gnome), a window picked in the desktop's
# own screenshot dialog: another program's window shows a known picture; `--action
# capture-any-window`, then `--action capture-active-window` handed over to the running program,
# each open the dialog, where the pointer picks the current window, takes its picture and shares
# it. The program then delivers exactly the window's pixels (the window fills the display
# without a frame, so the shell's picture of it is the known picture) to another client through
# the clipboard and to a file, and removes the file the desktop handed over.
#   window_dialog_gnome.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
[ "$TOVRIN_TEST_DESKTOP" = gnome ] || e2e_fail "GNOME's dialog only"
program=$1
wl_capture_run "$2"
shots=$E2E_HOME/shots
wl_gnome_dialog_watch

count=0
for action in capture-any-window capture-active-window; do
  count=$((count + 1))
  if [ "$count" -eq 1 ]; then
    e2e_start "$program" --action "$action"
  else
    timeout 60 "$program" --action "$action" >"$E2E_HOME/later.txt" 2>&1 ||
      e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
  fi
  wl_gnome_dialog_share_window
  wl_delivered "$count" "$E2E_HOME/screen.png"
  [ "$(find "$shots" -mindepth 1 | wc -l)" -eq "$count" ] ||
    e2e_fail "expected $count files in the save folder"
  [ ! -e "$WL_WINDOW_SHOT" ] || e2e_fail "the desktop's file $WL_WINDOW_SHOT was left behind"
  if grep -q "Aufnahme fehlgeschlagen" "$E2E_HOME/notifications.jsonl"; then
    e2e_fail "a failure was told: $(cat "$E2E_HOME/notifications.jsonl")"
  fi
  echo "$action through the desktop's dialog: ok"
done

e2e_stop
echo "wayland window_dialog_gnome: ok"
