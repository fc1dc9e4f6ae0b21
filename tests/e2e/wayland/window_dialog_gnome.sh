#!/usr/bin/env bash
# On headless GNOME (tools/wayland-session.sh --desktop gnome), a window picked in the desktop's
# own screenshot dialog: over another program's picture filling the display, a window of a
# third program has the focus, showing a picture of its own at its own size without a frame
# (no title bar, no shadow: the shell's picture of it, without the window border the dialog
# offers, is exactly that picture). `--action capture-any-window`, then `--action
# capture-active-window` handed over to the running program, each open the dialog, where the
# pointer picks the current window, takes its picture and shares it. The program then delivers
# exactly the window's pixels, not the display's, to another client through the clipboard and to
# a file, and removes the file the desktop handed over.
#   window_dialog_gnome.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
[ "$TOVRIN_TEST_DESKTOP" = gnome ] || e2e_fail "GNOME's dialog only"
program=$1
wl_capture_run "$2"
shots=$E2E_HOME/shots
# Part of the display's picture with a green mark, so it differs from what lies under it.
convert "$E2E_HOME/screen.png" -crop 500x300+150+650 +repage -fill '#20c060' \
  -draw 'rectangle 10,10 60,60' "$E2E_HOME/window.png" || e2e_fail "could not make the window image"
e2e_fake "$E2E_HOME/window.ready" wayland_window.py "$E2E_HOME/window.png" "$E2E_HOME/window.ready"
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
  wl_delivered "$count" "$E2E_HOME/window.png"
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
