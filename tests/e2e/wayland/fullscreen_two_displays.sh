#!/usr/bin/env bash
# On sway with two displays side by side (HEADLESS-1 showing another program's picture,
# HEADLESS-2 the bare desktop): `--action capture-fullscreen` takes the display the pointer is
# on (sway's focus follows it), pixel-exact against grim's picture of that display: the second
# display first, then, after the pointer went back, the first one through a second start.
#   fullscreen_two_displays.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
wl_second_output
read -r x2 y2 w2 h2 < <(swaymsg -t get_outputs -r | /usr/bin/python3 -c 'import json, sys
r = [o["rect"] for o in json.load(sys.stdin) if o["name"] == "HEADLESS-2"][0]
print(r["x"], r["y"], r["width"], r["height"])')
[ "$x2 $y2" = "1920 0" ] || e2e_fail "the second output lies at $x2,$y2"
WL_OUTPUT=HEADLESS-1 wl_show_picture
wl_input_start "$2"
WL_LAYOUT="$((x2 + w2)) $h2"

focused() { swaymsg -t get_outputs -r | /usr/bin/python3 -c 'import json, sys
print(*[o["name"] for o in json.load(sys.stdin) if o["focused"]])'; }
pointer_on() {  # <x> <y> <output>: moves there and waits until sway gives that output the focus
  wl_pointer "$1" "$2"
  for _ in $(seq 100); do [ "$(focused)" = "$3" ] && return 0; sleep 0.05; done
  e2e_fail "the focus stayed on $(focused), not $3"
}
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false false true)"
same_as_output() {  # <image> <output>
  grim -o "$2" "$E2E_HOME/want.png" || e2e_fail "no picture of $2"
  [ "$(identify -format '%wx%h' "$1")" = "$(identify -format '%wx%h' "$E2E_HOME/want.png")" ] ||
    e2e_fail "the capture is $(identify -format '%wx%h' "$1"), $2 is not"
  wl_same_pixels "$1" "$E2E_HOME/want.png"
}

pointer_on $((x2 + 600)) 500 HEADLESS-2
e2e_start "$program" --action capture-fullscreen
wl_saved 1
same_as_output "$WL_SAVED" HEADLESS-2
echo "the pointer on the second display takes the second: ok"

pointer_on 600 500 HEADLESS-1
timeout 90 "$program" --action capture-fullscreen >"$E2E_HOME/later.txt" 2>&1 ||
  e2e_fail "the second start failed: $(cat "$E2E_HOME/later.txt")"
wl_saved 2
same_as_output "$WL_SAVED" HEADLESS-1
echo "the pointer back on the first display takes the first: ok"

e2e_stop
echo "wayland fullscreen_two_displays ($TOVRIN_TEST_DESKTOP): ok"
