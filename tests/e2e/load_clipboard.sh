#!/usr/bin/env bash
# load-clipboard: with text on the clipboard the notification "Kein Bild" tells so and nothing
# opens; with an image the editor window opens (the image became the current shot).
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home


notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"

e2e_settings

editor_visible() { e2e_wait_window '^Tovrin$' "$1" >/dev/null; }  # <polls>

# Text only.
printf 'nur Text' | xclip -selection clipboard -i >/dev/null 2>&1
TOVRIN_TEST_ACTION=load-clipboard e2e_start "$program"
e2e_wait_for_text "$notes" '"Kein Bild"' 20 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kein Bild\" notification"; }
grep -qF '"body": "Die Zwischenablage enth\u00e4lt kein Bild."' "$notes" ||
  e2e_fail "wrong body: $(cat "$notes")"
editor_visible 10 && e2e_fail "a window opened for a clipboard without an image"
e2e_stop

# An image: it opens in the editor, even though show is on by default only for captures.
convert -size 64x48 gradient:red-blue -depth 8 "$E2E_HOME/image.png"
xclip -selection clipboard -t image/png -i "$E2E_HOME/image.png" >/dev/null 2>&1
: >"$notes"
TOVRIN_TEST_ACTION=load-clipboard e2e_start "$program"
editor_visible 150 || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }
[ ! -s "$notes" ] || e2e_fail "unexpected notifications: $(cat "$notes")"
e2e_stop
echo "load_clipboard: ok"
