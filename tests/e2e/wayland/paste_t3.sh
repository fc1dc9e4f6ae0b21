#!/usr/bin/env bash
# The paste into "T3 Code" on sway, in the real program: another program's native Wayland
# window has the focus; `--action capture-area-t3` opens the overlay, a drag chooses a region,
# and once the overlay is gone our virtual keyboard types Ctrl+V into that window, which then
# takes exactly the region's pixels from the clipboard. No window is looked for or raised.
#   paste_t3.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_settings

# A keyboard on the seat first: a window gets the keyboard focus only once there is one.
wl_input_start "$2"
wl_pointer 1000 800
# The other program's window fills the screen and has the focus.
ready=$E2E_HOME/target.ready
GDK_BACKEND=wayland e2e_fake "$ready" paste_target.py "Notizen" "$ready" "$E2E_HOME/pasted.png"
for _ in $(seq 200); do [ -f "$ready.focused" ] && break; sleep 0.05; done
[ -f "$ready.focused" ] || e2e_fail "the other window never had the focus"
wl_reference "$E2E_HOME/before.png"

e2e_start "$program" --action capture-area-t3
# The overlay is up once the screen shows the shade.
want=$(wl_shaded "$(wl_rgb "$E2E_HOME/before.png" 300 200)")
wl_shows 300 200 "$want" || { cat "$E2E_HOME/out.txt"; e2e_fail "no overlay: $WL_SEEN at 300,200"; }
wl_drag 300 200 700 500
e2e_wait_for_text "$E2E_HOME/pasted.png.keys" "v " 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no Ctrl+V reached the focused window"; }
for _ in $(seq 200); do [ -s "$E2E_HOME/pasted.png" ] && break; sleep 0.05; done
[ -s "$E2E_HOME/pasted.png" ] || e2e_fail "the window got no image from the clipboard"
grep -E '^v ' "$E2E_HOME/pasted.png.keys" | while read -r _ state; do
  (((state & 4) != 0)) || e2e_fail "a bare v was typed (state $state)"
done
convert "$E2E_HOME/before.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
wl_same_pixels "$E2E_HOME/pasted.png" "$E2E_HOME/want.png"
! grep -q '"Nicht in T3 Code eingefügt"\|"T3-Code-Fenster nicht gefunden"' "$notes" ||
  e2e_fail "a paste that went through was reported as failed: $(cat "$notes")"
e2e_stop
echo "wayland paste into T3 Code: ok"
