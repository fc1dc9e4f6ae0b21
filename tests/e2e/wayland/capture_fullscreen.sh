#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh): capture-fullscreen with copy and save on and
# show off, while another program's window has the focus. A "Tovrin … .png" whose pixels equal
# the screen as the desktop's own tools see it (grim on wlroots, the Screenshot portal on GNOME
# and KDE) is in the save folder. Another client (wl-paste) receives an image/png with the same
# pixels, and "Gespeichert" and "Kopiert" are notified. GNOME lends the clipboard only to the
# focused program: a small window of ours takes the focus for it, which needs a keyboard on the
# seat, as every desk has (mutter's remote input gives the headless one its keyboard).
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
wl_show_picture

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"

[ "${TOVRIN_TEST_DESKTOP:-}" = gnome ] && wl_input_start
TOVRIN_TEST_ACTION=capture-fullscreen e2e_start "$program"
e2e_wait_for_text "$notes" '"Gespeichert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Gespeichert\" notification"; }
wl_reference "$E2E_HOME/reference.png" || e2e_fail "no reference picture of the screen"

e2e_wait_for_text "$notes" '"Kopiert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\" notification"; }
wl_paste_png "$E2E_HOME/clip.png"
wl_same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/reference.png"
grep -F "test action:" "$E2E_HOME/out.txt"

mapfile -t saved < <(find "$shots" -mindepth 1 -maxdepth 1)
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one file in the save folder, found ${#saved[@]}"
name=$(basename "${saved[0]}")
[[ "$name" =~ ^Tovrin\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ um\ [0-9]{2}\.[0-9]{2}\.[0-9]{2}\.png$ ]] ||
  e2e_fail "unexpected file name \"$name\""
wl_same_pixels "${saved[0]}" "$E2E_HOME/reference.png"

/usr/bin/python3 - "$notes" "${saved[0]}" <<'PY' ||
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
want = [("Gespeichert", sys.argv[2]), ("Kopiert", "Die Aufnahme liegt in der Zwischenablage.")]
sys.exit(0 if [(n["summary"], n["body"]) for n in got] == want else 1)
PY
  e2e_fail "wrong notifications: $(cat "$notes")"

e2e_stop
echo "wayland capture_fullscreen ($TOVRIN_TEST_DESKTOP): ok"
