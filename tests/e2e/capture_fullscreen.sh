#!/usr/bin/env bash
# capture-fullscreen with copy and save on and show off: the clipboard holds an image/png
# whose pixels equal the screen, a "Tovrin YYYY-MM-DD um HH.MM.SS.png" with the same pixels is
# in the save folder, no window opens, and the notification server receives "Gespeichert"
# (with the file's path) before "Kopiert". Prints how long the program took from the action's
# start until it owned the clipboard.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home


# A screen that is not one flat colour: a gradient with a few shapes, as the root background.
convert -size "$(xdpyinfo | awk '/dimensions:/ {print $2}')" gradient:'#204080-#e0c040' \
  -fill white -draw 'rectangle 100,100 700,400' -fill '#c02020' -draw 'circle 1200,600 1300,700' \
  -depth 8 "$E2E_HOME/screen.png" || e2e_fail "could not make the screen image"
display -window root "$E2E_HOME/screen.png"  # sets the background; its status says nothing
[ "$(import -window root -format '%k' info:)" -gt 100 ] ||
  e2e_fail "the root background was not set"

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"

shots=$E2E_HOME/shots  # the save makes it
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"

TOVRIN_TEST_ACTION=capture-fullscreen e2e_start "$program"
e2e_wait_for_text "$E2E_HOME/out.txt" "clipboard owned" 20 ||
  { cat "$E2E_HOME/out.txt"; e2e_fail "the program never owned the clipboard"; }
e2e_wait_for_text "$notes" '"Kopiert"' 20 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\" notification"; }
grep -F "test action:" "$E2E_HOME/out.txt"

# The screen as X has it, against what the program put on the clipboard and into the file.
import -window root "$E2E_HOME/root.png" || e2e_fail "import failed"
xclip -selection clipboard -t TARGETS -o | grep -qx 'image/png' ||
  e2e_fail "the clipboard offers no image/png"
xclip -selection clipboard -t image/png -o >"$E2E_HOME/clip.png" ||
  e2e_fail "the clipboard's image/png could not be read"
[ "$(head -c 8 "$E2E_HOME/clip.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  e2e_fail "the clipboard's image/png is no PNG"
same_pixels() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1)
  [ "$ae" = "0" ] || e2e_fail "$(basename "$1") differs from the screen in $ae pixels"
}
same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/root.png"

mapfile -t saved < <(find "$shots" -mindepth 1 -maxdepth 1)
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one file in the save folder, found ${#saved[@]}"
name=$(basename "${saved[0]}")
[[ "$name" =~ ^Tovrin\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ um\ [0-9]{2}\.[0-9]{2}\.[0-9]{2}\.png$ ]] ||
  e2e_fail "unexpected file name \"$name\""
same_pixels "${saved[0]}" "$E2E_HOME/root.png"

# Exactly the two notifications, "Gespeichert" with the path first.
/usr/bin/python3 - "$notes" "${saved[0]}" <<'EOF' || e2e_fail "wrong notifications: $(cat "$notes")"
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
want = [("Gespeichert", sys.argv[2]), ("Kopiert", "Die Aufnahme liegt in der Zwischenablage.")]
sys.exit(0 if [(n["summary"], n["body"]) for n in got] == want else 1)
EOF

[ -z "$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null)" ] ||
  e2e_fail "a window opened although show is off"

e2e_stop
echo "capture_fullscreen: ok"
