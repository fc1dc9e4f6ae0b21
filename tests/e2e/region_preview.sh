#!/usr/bin/env bash
# The floating preview after a region capture on the right of two monitors: it opens at that
# monitor's bottom-right corner without taking the focus and shows the capture; "Bearbeiten"
# shows it in the editor; with automatic closing, clicked into and then left for another
# window, it is gone.
program=$1
source "$(dirname "$0")/region_lib.sh"
region_session 3840x1080 "$0" "$@"
source "$(dirname "$0")/lib.sh"
e2e_private_home
region_two_monitors
# A magenta field on the right monitor, so the preview and the editor can be counted.
region_root 3840x1080 -fill '#ff00ff' -draw 'rectangle 2600,500 3100,800'

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
# Another application's window, which has the focus when the preview opens.
e2e_fake "$E2E_HOME/other.ready" paste_target.py "Anderes Fenster" "$E2E_HOME/other.ready" \
  "$E2E_HOME/other.out"
other=$(xdotool search --name '^Anderes Fenster$' | head -n1)
e2e_settings "$(e2e_after_capture true false false)" '"areaOpens": "thumbnail"' \
  '"thumbnailClosing": "automatic"' '"hotkeys": {"area": "CmdOrCtrl+Shift+2"}'
e2e_start "$program"

preview() { xdotool search --onlyvisible --name '^Vorschau$' 2>/dev/null | head -n1; }
wait_preview() {
  for _ in $(seq 200); do
    [ -n "$(preview)" ] && return 0
    sleep 0.05
  done
  cat "$E2E_HOME/out.txt"
  e2e_fail "no preview opened"
}
# Magenta pixels in a window's screenshot, waited for up to 10 s to reach at least <least>.
magenta_at_least() {  # <window> <least>
  e2e_wait_colour "$1" '#ff00ff' "$2" || { echo "$E2E_COLOUR_COUNT magenta pixels" >&2; return 1; }
}
capture() {  # a 400 x 260 region of the magenta field
  xdotool mousemove 2650 520
  open_selection
  drag 2650 520 3050 780
  wait_overlays 0 || e2e_fail "the overlays stayed"
  wait_preview
}

# 1. Shown at the right monitor's bottom-right corner, 260 x (260 / (400 / 260) + 40), 20 px
# in from both edges, and the other window keeps the focus.
capture
thumb=$(preview)
got=$(geometry "$thumb")
[ "$got" = "3560,851,260x209" ] || e2e_fail "preview at $got"
[ "$(xdotool getactivewindow)" = "$other" ] || e2e_fail "the preview took the focus"
# The image area (258 x 168 inside the border, above the 40 px bar) shows the capture.
magenta_at_least "$thumb" 40000 || e2e_fail "the preview does not show the capture"
echo "preview: $got, unfocused: ok"

# 2. "Bearbeiten" (third button of the bar) shows the shot in the editor at its size.
xdotool mousemove 3646 1040 click 1
editor=
for _ in $(seq 150); do
  editor=$(xdotool search --onlyvisible --name '^Tovrin$' 2>/dev/null | head -n1)
  [ -n "$editor" ] && break
  sleep 0.1
done
[ -n "$editor" ] || e2e_fail "Bearbeiten opened no editor"
[ -z "$(preview)" ] || e2e_fail "the preview stayed beside the editor"
# 400 x 260 less what the canvas's rounded corners cut off.
magenta_at_least "$editor" 103900 || e2e_fail "the editor does not show the capture"
echo "Bearbeiten: ok"

# 3. Automatic closing: clicked into (the bar's status), then another window activated.
capture
thumb=$(preview)
xdotool mousemove 3720 1040 click 1
for _ in $(seq 100); do
  [ "$(xdotool getactivewindow)" = "$thumb" ] && break
  sleep 0.05
done
[ "$(xdotool getactivewindow)" = "$thumb" ] || e2e_fail "a click did not focus the preview"
xdotool windowactivate "$other"
gone=0
for _ in $(seq 100); do
  xdotool search --name '^Vorschau$' >/dev/null 2>&1 || { gone=1; break; }
  sleep 0.05
done
[ "$gone" = 1 ] || e2e_fail "the preview stayed after losing the focus"
echo "automatic closing: ok"

e2e_stop
