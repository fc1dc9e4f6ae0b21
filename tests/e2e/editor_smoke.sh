#!/usr/bin/env bash
# Smoke test of the whole chain in the real program: an image named on the command line
# becomes the current shot, the editor window opens, its page fetches the shot's PNG over the
# command channel and shows it. Checked on the window's pixels.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
e2e_settings
image=$E2E_HOME/magenta.png
convert -size 400x300 xc:'#ff00ff' "$image"

e2e_start "$program" "$image"
window=$(e2e_wait_window '^Tovrin$')
[ -n "$window" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }

# The page shows the image at its natural size: 400 × 300 magenta pixels in the window, less
# the few that the canvas's rounded corners (4 px) cut off.
e2e_wait_colour "$window" '#ff00ff' 119900 ||
  e2e_fail "the editor shows $E2E_COLOUR_COUNT image pixels, not 120000"
e2e_stop
echo "editor_smoke: ok"
