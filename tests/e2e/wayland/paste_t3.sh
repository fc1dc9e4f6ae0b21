#!/usr/bin/env bash
# The paste into "T3 Code" on a Wayland desktop, in the real program: another program's native
# Wayland window has the focus; `--action capture-area-t3` opens the overlay, a drag chooses a
# region, and once the overlay is gone Ctrl+V is typed into that window, which then takes
# exactly the region's pixels from the clipboard. No window is looked for or raised. On sway
# our virtual keyboard types; on GNOME the RemoteDesktop portal (the real frontend, with a test
# backend of ours that types through mutter's own remote desktop, since the desktop's consent
# dialog cannot be clicked here), so the keys go through the shell. There a portal that refuses
# the keyboard leaves the image in the clipboard, types nothing and says so.
#   paste_t3.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
desktop=${TOVRIN_TEST_DESKTOP:-sway}
e2e_private_home

# A keyboard on the seat first: a window gets the keyboard focus only once there is one.
wl_input_start "$2"
wl_pointer 1000 800
# The other program's window fills the screen (on GNOME: sits in its middle) and has the focus.
ready=$E2E_HOME/target.ready
pasted=$E2E_HOME/pasted.png
GDK_BACKEND=wayland e2e_fake "$ready" paste_target.py "Notizen" "$ready" "$pasted"
for _ in $(seq 200); do [ -f "$ready.focused" ] && break; wl_leave_overview; sleep 0.05; done
[ -f "$ready.focused" ] || e2e_fail "the other window never had the focus"

# The portal and the notifications on a bus of the program's own, beside the desktop's.
portal() {  # <backend args>...
  source "$(dirname "$0")/portal_lib.sh"
  wl_private_bus
  typed=$E2E_HOME/remote-desktop-$RANDOM.jsonl
  e2e_fake "$typed" remote_desktop_portal.py "$typed" --mutter "$WL_DESKTOP_BUS" "$@"
  wl_granted_screenshots
  wl_portal org.freedesktop.impl.portal.RemoteDesktop org.freedesktop.impl.portal.Screenshot \
    org.freedesktop.impl.portal.Access
}
[ "$desktop" = gnome ] && portal
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_settings
wl_reference "$E2E_HOME/before.png"
convert "$E2E_HOME/before.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"

# Up to the overlay's drag; returns once the screen shows the shade and the drag is done.
choose_region() {  # <picture count>
  wl_watch_shots
  e2e_start "$program" --action capture-area-t3
  wl_wait_own_shot 1
  local want
  want=$(wl_shaded "$(wl_rgb "$E2E_HOME/before.png" 300 200)")
  wl_shows 300 200 "$want" || { cat "$E2E_HOME/out.txt"; e2e_fail "no overlay: $WL_SEEN at 300,200"; }
  wl_drag 300 200 700 500
}

choose_region
e2e_wait_for_text "$pasted.keys" "v " 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no Ctrl+V reached the focused window"; }
for _ in $(seq 200); do [ -s "$pasted" ] && break; sleep 0.05; done
[ -s "$pasted" ] || e2e_fail "the window got no image from the clipboard"
grep -E '^v ' "$pasted.keys" | while read -r _ state; do
  (((state & 4) != 0)) || e2e_fail "a bare v was typed (state $state)"
done
wl_same_pixels "$pasted" "$E2E_HOME/want.png"
# The notifications' record writes JSON with its non-ASCII letters escaped.
failed='"Nicht in T3 Code eingef\u00fcgt"'
! grep -qF -e "$failed" -e '"T3-Code-Fenster nicht gefunden"' "$notes" ||
  e2e_fail "a paste that went through was reported as failed: $(cat "$notes")"
if [ "$desktop" = gnome ]; then
  [ "$(grep -c NotifyKeyboardKeysym "$typed")" = 4 ] ||
    e2e_fail "the portal was not given the four keys: $(cat "$typed")"
fi
e2e_stop
echo "paste into T3 Code on $desktop: ok"
[ "$desktop" = gnome ] || exit 0

# A portal that refuses the keyboard: nothing is typed, the image stays in the clipboard, and
# the notification says why.
rm -f "$pasted" "$pasted.keys"
portal --refuse
notes=$E2E_HOME/notifications-refused.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
choose_region
e2e_wait_for_text "$notes" "$failed" 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Nicht in T3 Code eingefügt\""; }
why='"body": "Dieser Desktop l\u00e4sst Programme nicht in andere Fenster tippen. '
why+='Das Bild liegt in der Zwischenablage."'
grep -qF "$why" "$notes" ||
  e2e_fail "the notification does not say why: $(cat "$notes")"
! grep -q NotifyKeyboardKeysym "$typed" || e2e_fail "a refused keyboard was typed on: $(cat "$typed")"
[ ! -e "$pasted.keys" ] || e2e_fail "keys reached the window: $(cat "$pasted.keys")"
wl_paste_png "$E2E_HOME/clip.png"
wl_same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/want.png"
e2e_stop
echo "refused keyboard on gnome: ok"
