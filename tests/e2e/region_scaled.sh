#!/usr/bin/env bash
# Region capture with GDK_SCALE=2 on one 3840x2160 monitor: the overlay covers the monitor,
# and a drag over logical 400 x 300 copies 800 x 600 device pixels, equal to the screen.
program=$1
source "$(dirname "$0")/region_lib.sh"
region_session 3840x2160 "$0" "$@"
source "$(dirname "$0")/lib.sh"
e2e_private_home
region_root 3840x2160

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_settings "$(e2e_after_capture false true false)" '"hotkeys": {"area": "CmdOrCtrl+Shift+2"}'
GDK_SCALE=2 e2e_start "$program"
import -window root "$E2E_HOME/root.png"

xdotool mousemove 1000 1000
open_selection ctrl+shift+2 1
got=$(geometry "$(overlays)")
[ "$got" = "0,0,3840x2160" ] || e2e_fail "overlay at $got"

# The pointer moves in device pixels: logical (200,150)-(600,450).
before=$(clipboard_marker)
drag 400 300 1200 900
wait_clip_change "$before" || { cat "$E2E_HOME/out.txt"; e2e_fail "the drag copied nothing"; }
expect_crop scaled 800x600+400+300
echo "GDK_SCALE=2: logical 400 x 300 gave 800 x 600: ok"

e2e_stop
