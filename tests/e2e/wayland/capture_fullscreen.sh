#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh): capture-fullscreen with copy and save on and
# show off, while another program's window has the focus. A "Tovrin … .png" whose pixels equal
# the screen as the desktop's own tools see it (grim on wlroots, the Screenshot portal on GNOME)
# is in the save folder. On wlroots another client (wl-paste) receives an image/png with the same
# pixels, and "Gespeichert" and "Kopiert" are notified. GNOME lends the clipboard only to the
# focused program and gives a window of ours no focus over the other one without an activation
# token: there the failure is logged and no "Kopiert" claims a copy.
source "$(dirname "$0")/../lib.sh"
program=$1
[ -n "${WAYLAND_DISPLAY:-}" ] || e2e_fail "no Wayland session (run inside tools/wayland-session.sh)"
e2e_private_home

# Another program's window fills the screen with a picture that is not one flat colour.
read -r width height < <(
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    swaymsg -t get_outputs -r | /usr/bin/python3 -c \
      'import json,sys; m=json.load(sys.stdin)[0]["current_mode"]; print(m["width"], m["height"])'
  else
    echo 1920 1080
  fi)
convert -size "${width}x${height}" gradient:'#204080-#e0c040' \
  -fill white -draw 'rectangle 100,100 700,400' -fill '#c02020' -draw 'circle 1200,600 1300,700' \
  -depth 8 "$E2E_HOME/screen.png" || e2e_fail "could not make the screen image"
E2E_READY_SECONDS=30 e2e_fake "$E2E_HOME/picture.ready" wayland_picture.py "$E2E_HOME/screen.png" "$E2E_HOME/picture.ready"

# The screen as the desktop's own tools see it, once it shows the picture.
reference() {  # <out.png>
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    grim "$1"
  else
    /usr/bin/python3 "$(dirname "$0")/portal_shot.py" "$1"
  fi
}
shows_picture() {
  # GNOME opens its overview at the start, which shows windows small: leave it as a user would.
  if [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ]; then
    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
      -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
  fi
  reference "$E2E_HOME/before.png" &&
    [ "$(compare -metric AE "$E2E_HOME/before.png" "$E2E_HOME/screen.png" null: 2>&1)" = 0 ]
}
for _ in $(seq 100); do shows_picture && break; sleep 0.1; done
shows_picture || e2e_fail "the screen never showed the picture"

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"

TOVRIN_TEST_ACTION=capture-fullscreen e2e_start "$program"
e2e_wait_for_text "$notes" '"Gespeichert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Gespeichert\" notification"; }
same_pixels() {
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1)
  [ "$ae" = "0" ] || e2e_fail "$(basename "$1") differs from the screen in $ae pixels"
}
reference "$E2E_HOME/reference.png" || e2e_fail "no reference picture of the screen"

if [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ]; then
  e2e_wait_for_text "$E2E_HOME/out.txt" "Zwischenablage: Kein Fenster im Vordergrund" 30 ||
    { cat "$E2E_HOME/out.txt"; e2e_fail "the clipboard's failure was not logged"; }
  copied=no
else
  e2e_wait_for_text "$notes" '"Kopiert"' 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\" notification"; }
  timeout 10 wl-paste --list-types | grep -qx 'image/png' ||
    e2e_fail "the clipboard offers no image/png"
  timeout 10 wl-paste --no-newline --type image/png >"$E2E_HOME/clip.png" ||
    e2e_fail "the clipboard's image/png could not be read"
  [ "$(head -c 8 "$E2E_HOME/clip.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    e2e_fail "the clipboard's image/png is no PNG"
  same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/reference.png"
  copied=yes
fi
grep -F "test action:" "$E2E_HOME/out.txt"

mapfile -t saved < <(find "$shots" -mindepth 1 -maxdepth 1)
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one file in the save folder, found ${#saved[@]}"
name=$(basename "${saved[0]}")
[[ "$name" =~ ^Tovrin\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ um\ [0-9]{2}\.[0-9]{2}\.[0-9]{2}\.png$ ]] ||
  e2e_fail "unexpected file name \"$name\""
same_pixels "${saved[0]}" "$E2E_HOME/reference.png"

/usr/bin/python3 - "$notes" "${saved[0]}" "$copied" <<'PY' ||
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
want = [("Gespeichert", sys.argv[2])]
if sys.argv[3] == "yes":
    want.append(("Kopiert", "Die Aufnahme liegt in der Zwischenablage."))
sys.exit(0 if [(n["summary"], n["body"]) for n in got] == want else 1)
PY
  e2e_fail "wrong notifications: $(cat "$notes")"

e2e_stop
echo "wayland capture_fullscreen ($TOVRIN_TEST_DESKTOP): ok"
