#!/usr/bin/env bash
# On sway with two displays side by side (HEADLESS-1 showing another program's picture,
# HEADLESS-2 the bare desktop): `--action capture-area` covers each display with its own overlay
# over its own frozen pixels, and a drag on the second display delivers that display's crop,
# pixel-exact against grim's picture of that display.
#   region_two_displays.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
wl_second_output
rect() {  # <output name>: its x y width height in the layout
  swaymsg -t get_outputs -r | /usr/bin/python3 -c 'import json, sys
r = [o["rect"] for o in json.load(sys.stdin) if o["name"] == sys.argv[1]][0]
print(r["x"], r["y"], r["width"], r["height"])' "$1"
}
read -r x2 y2 w2 h2 < <(rect HEADLESS-2)
[ "$x2 $y2" = "1920 0" ] || e2e_fail "the second output lies at $x2,$y2"
WL_OUTPUT=HEADLESS-1 wl_show_picture
WL_OUTPUT=HEADLESS-2 wl_reference "$E2E_HOME/second.png" || e2e_fail "no picture of the second display"
wl_input_start "$2"
WL_LAYOUT="$((x2 + w2)) $h2"
wl_pointer 1000 800

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_settings "$(e2e_after_capture false true false)"

e2e_start "$program" --action capture-area
picture_shade=$(wl_shaded "$(wl_rgb "$E2E_HOME/screen.png" 300 200)")
WL_OUTPUT=HEADLESS-1 wl_shows 300 200 "$picture_shade" ||
  e2e_fail "the first display shows $WL_SEEN, not the shade over the picture ($picture_shade)"
desktop_shade=$(wl_shaded "$(wl_rgb "$E2E_HOME/second.png" 300 200)")
WL_OUTPUT=HEADLESS-2 wl_shows 300 200 "$desktop_shade" ||
  e2e_fail "the second display shows $WL_SEEN, not the shade over the desktop ($desktop_shade)"
echo "an overlay on each display: ok"

wl_pointer $((x2 + 100)) 100
wl_press
wl_pointer $((x2 + 300)) 250
wl_pointer $((x2 + 500)) 400
wl_release
e2e_wait_for_text "$notes" '"Kopiert"' 30 || { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\""; }
wl_paste_png "$E2E_HOME/clip.png"
convert "$E2E_HOME/second.png" -crop 400x300+100+100 +repage "$E2E_HOME/want.png"
[ "$(identify -format '%wx%h' "$E2E_HOME/clip.png")" = 400x300 ] ||
  e2e_fail "the crop is $(identify -format '%wx%h' "$E2E_HOME/clip.png"), not 400x300"
wl_same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/want.png"
echo "a drag on the second display takes its pixels: ok"

e2e_stop
echo "wayland region_two_displays ($TOVRIN_TEST_DESKTOP): ok"
